// The closing summary table, the trace and the picture.
#include "reports.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "script.h"

namespace simcli {

namespace {

constexpr double kPi = 3.14159265358979323846;

double speedOf(const Vessel &v) {
    return std::sqrt(v.velocity.x * v.velocity.x + v.velocity.y * v.velocity.y + v.velocity.z * v.velocity.z);
}

double fuelOf(const Vessel &v) {
    double kg = 0;
    for (const auto &t : v.tanks) kg += t->mass;
    return kg;
}

std::string format(const char *fmt, double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, x);
    return buf;
}

std::string xmlEscape(const std::string &s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // Control bytes are not allowed in XML text.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
        }
    }
    return out;
}

}  // namespace

double headingOf(const Vessel &v) {
    double h = std::atan2(v.rotation.m13, v.rotation.m33) * 180.0 / kPi;
    return h < 0 ? h + 360.0 : h;
}

std::string summaryTable(sim::World &world) {
    std::ostringstream out;
    char line[256];
    std::snprintf(line, sizeof line, "%-22s %-10s %10s %10s %10s %8s %-8s %9s  %s\n", "vessel", "class", "x m", "y m",
                  "z m", "speed m/s", "status", "fuel kg", "crew");
    out << line;
    for (OBJHANDLE h : world.vessels()) {
        Vessel *v = world.find(h);
        if (v == nullptr) continue;
        std::string crew;
        for (const CrewMember &m : roster(world, h)) crew += (crew.empty() ? "" : ", ") + m.name;
        std::snprintf(line, sizeof line, "%-22s %-10s %10.2f %10.2f %10.2f %8.2f %-8s %9.1f  %s\n", v->name.c_str(),
                      v->className.c_str(), v->position.x, v->position.y, v->position.z, speedOf(*v),
                      v->landed ? "landed" : "moving", fuelOf(*v), crew.empty() ? "-" : crew.c_str());
        out << line;
    }
    return out.str();
}

std::vector<std::string> foldPluginReports(const std::vector<std::string> &lines,
                                           const std::map<const void *, std::string> &vesselNames) {
    std::vector<std::string> out;
    struct Options {
        std::string off, set;  // "5 6 7", "3=2"
    };
    std::map<std::pair<std::string, int>, Options> options;  // (plug-in, id) -> its calls
    std::map<std::pair<std::string, int>, std::string> vessels;  // (plug-in, id) -> vessel name
    std::vector<std::pair<std::string, int>> order;
    for (const std::string &line : lines) {
        size_t at = line.find("SoundOption3(id ");
        int id = 0, option = 0, value = 0;
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, "SoundOption3(id %d, option %d, value %d)", &id, &option, &value) == 3) {
            auto key = std::make_pair(line.substr(0, at), id);
            if (!options.count(key)) order.push_back(key);
            // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict)
            // about a text literal joined to a temporary string.
            std::string &text = value == 0 ? options[key].off : options[key].set;
            if (!text.empty()) text += ' ';
            text += std::to_string(option);
            if (value != 0) {
                text += '=';
                text += std::to_string(value);
            }
            continue;
        }
        void *vessel = nullptr;
        at = line.find("sound id ");
        if (at != std::string::npos && std::sscanf(line.c_str() + at, "sound id %d: vessel %p", &id, &vessel) == 2) {
            auto name = vesselNames.find(vessel);
            vessels[{line.substr(0, at), id}] = name != vesselNames.end() ? name->second : "a vessel";
            continue;
        }
        out.push_back(line);
    }
    for (const auto &key : order) {
        const Options &o = options[key];
        auto vessel = vessels.find(key);
        std::string text = key.first + (vessel != vessels.end() ? vessel->second + ", " : std::string()) +
                           "sound id " + std::to_string(key.second) + ":";
        if (!o.off.empty()) text += " switched off the sound options " + o.off + " (set to 0)";
        if (!o.off.empty() && !o.set.empty()) text += ";";
        if (!o.set.empty()) text += " set the sound options " + o.set;
        out.push_back(text);
    }
    return out;
}

void Recorder::setTrace(std::FILE *trace) {
    trace_ = trace;
    if (trace_ != nullptr) std::fprintf(trace_, "%s\n", traceHeader());
}

const char *Recorder::traceHeader() {
    return "time_s,vessel,class,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s,speed_m_s,heading_deg,landed,fuel_kg,empty_mass_kg";
}

void Recorder::sample(sim::World &world) {
    for (OBJHANDLE h : world.vessels()) {
        Vessel *v = world.find(h);
        if (v == nullptr) continue;
        if (trace_ != nullptr)
            std::fprintf(trace_, "%.3f,%s,%s,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.2f,%d,%.3f,%.3f\n", world.simTime(),
                         v->name.c_str(), v->className.c_str(), v->position.x, v->position.y, v->position.z,
                         v->velocity.x, v->velocity.y, v->velocity.z, speedOf(*v), headingOf(*v), v->landed ? 1 : 0,
                         fuelOf(*v), v->emptyMass);
        names_.try_emplace(h, v->name);
        auto [it, added] = tracks_.try_emplace(v->name);
        Track &t = it->second;
        if (added) {
            order_.push_back(v->name);
            t.className = v->className;
        }
        // Keep a point every 5 cm of travel: enough for the picture.
        Point p{v->position.x, v->position.z};
        if (t.points.empty() || std::hypot(p.x - t.points.back().x, p.z - t.points.back().z) > 0.05)
            t.points.push_back(p);
        for (const auto &a : v->childPoints) {
            if (a->id != "UMmu") continue;
            // The box: pos = (xmin, xmax, ymin), dir = (ymax, zmin, zmax), vessel frame.
            const double xs[2] = {a->pos.x, a->pos.y}, zs[2] = {a->dir.y, a->dir.z};
            const int corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int k = 0; k < 4; ++k) {
                const double lx = xs[corner[k][0]], lz = zs[corner[k][1]];
                const MATRIX3 &r = v->rotation;
                t.box[k] = {v->position.x + r.m11 * lx + r.m13 * lz, v->position.z + r.m31 * lx + r.m33 * lz};
            }
            t.hasBox = true;
        }
    }
}

void Recorder::event(sim::World &world, const sim::LogEntry &entry) {
    // Place the event at the vessel it names (the longest name that fits).
    const Vessel *at = nullptr;
    for (OBJHANDLE h : world.vessels()) {
        const Vessel *v = world.find(h);
        if (v != nullptr && entry.text.find(v->name) != std::string::npos && (at == nullptr || v->name.size() > at->name.size()))
            at = v;
    }
    if (at == nullptr) {
        for (const auto &[name, track] : tracks_)
            if (!track.points.empty() && entry.text.find(name) != std::string::npos)
                events_.push_back({entry.simt, track.points.back().x, track.points.back().z, entry.text});
        return;
    }
    events_.push_back({entry.simt, at->position.x, at->position.z, entry.text});
}

std::string Recorder::svg(sim::World &, const std::string &title) const {
    // The extent of everything drawn, with a margin.
    double minX = -5, maxX = 5, minZ = -5, maxZ = 5;
    auto grow = [&](double x, double z) {
        minX = std::min(minX, x - 3), maxX = std::max(maxX, x + 3);
        minZ = std::min(minZ, z - 3), maxZ = std::max(maxZ, z + 3);
    };
    for (const auto &[name, t] : tracks_) {
        for (const Point &p : t.points) grow(p.x, p.z);
        if (t.hasBox)
            for (const Point &p : t.box) grow(p.x, p.z);
    }
    const double width = 800, height = 600, margin = 40;
    const double scale = std::min((width - 2 * margin) / (maxX - minX), (height - 2 * margin) / (maxZ - minZ));  // px/m
    // North (+z) up, east (+x) right.
    auto px = [&](double x) { return margin + (x - minX) * scale; };
    auto pz = [&](double z) { return height - margin - (z - minZ) * scale; };
    static const char *const kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b", "#e377c2"};
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height + 80
        << "\" viewBox=\"0 0 " << width << " " << height + 80 << "\" font-family=\"sans-serif\" font-size=\"11\">\n"
        << "<title>" << xmlEscape(title) << "</title>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"#fbfaf7\"/>\n"
        << "<text x=\"" << margin << "\" y=\"22\" font-size=\"14\">" << xmlEscape(title)
        << " (top-down: x east to the right, z north up)</text>\n";
    size_t colour = 0;
    for (const std::string &name : order_) {
        const Track &t = tracks_.at(name);
        const char *c = kColours[colour++ % (sizeof kColours / sizeof kColours[0])];
        out << "<g class=\"vessel\" data-name=\"" << xmlEscape(name) << "\">\n";
        if (t.hasBox) {
            out << "<polygon class=\"airlock\" fill=\"none\" stroke=\"" << c << "\" stroke-dasharray=\"3,2\" points=\"";
            for (const Point &p : t.box) out << format("%.1f", px(p.x)) << "," << format("%.1f", pz(p.z)) << " ";
            out << "\"/>\n";
        }
        out << "<polyline fill=\"none\" stroke=\"" << c << "\" stroke-width=\"2\" points=\"";
        for (const Point &p : t.points) out << format("%.1f", px(p.x)) << "," << format("%.1f", pz(p.z)) << " ";
        out << "\"/>\n";
        if (!t.points.empty()) {
            const Point &s = t.points.front(), &e = t.points.back();
            out << "<circle cx=\"" << format("%.1f", px(s.x)) << "\" cy=\"" << format("%.1f", pz(s.z))
                << "\" r=\"3\" fill=\"none\" stroke=\"" << c << "\"/>\n"
                << "<circle cx=\"" << format("%.1f", px(e.x)) << "\" cy=\"" << format("%.1f", pz(e.z)) << "\" r=\"4\" fill=\""
                << c << "\"/>\n"
                << "<text x=\"" << format("%.1f", px(e.x) + 6) << "\" y=\"" << format("%.1f", pz(e.z) - 6) << "\" fill=\""
                << c << "\" font-weight=\"bold\">" << xmlEscape(name) << " (" << xmlEscape(t.className) << ")</text>\n";
        }
        out << "</g>\n";
    }
    // Events: a mark on the map, numbered, and listed under the map.
    int n = 0;
    std::ostringstream legend;
    std::map<std::pair<long, long>, int> marksAt;  // labels at one place are stacked
    for (const Event &e : events_) {
        ++n;
        const int stacked = marksAt[{std::lround(px(e.x) / 4), std::lround(pz(e.z) / 4)}]++;
        out << "<g class=\"event\"><circle cx=\"" << format("%.1f", px(e.x)) << "\" cy=\"" << format("%.1f", pz(e.z))
            << "\" r=\"2.5\" fill=\"#333\"/><text x=\"" << format("%.1f", px(e.x) + 4 + 12 * stacked) << "\" y=\""
            << format("%.1f", pz(e.z) + 12) << "\" fill=\"#333\">" << n << "</text></g>\n";
        if (n <= 12)
            legend << "<text x=\"" << (n <= 6 ? margin : width / 2) << "\" y=\"" << height + 5 + 12 * ((n - 1) % 6)
                   << "\" font-size=\"10\">" << n << ": " << format("%.2f", e.time) << " s " << xmlEscape(e.text.substr(0, 60))
                   << "</text>\n";
    }
    if (n > 12) legend << "<text x=\"" << width / 2 << "\" y=\"" << height + 77 << "\" font-size=\"10\">... and " << n - 12 << " more</text>\n";
    // The scale bar: a round length near a quarter of the width.
    double bar = std::pow(10.0, std::floor(std::log10((width / 4) / scale)));
    if (bar * 5 * scale < width / 3) bar *= 5;
    else if (bar * 2 * scale < width / 3) bar *= 2;
    const double y = height - margin / 2 - 8;
    out << "<g class=\"scale\"><line x1=\"" << width - margin - bar * scale << "\" y1=\"" << y << "\" x2=\""
        << width - margin << "\" y2=\"" << y << "\" stroke=\"black\" stroke-width=\"2\"/><text x=\""
        << width - margin - bar * scale << "\" y=\"" << y - 4 << "\">" << format("%g", bar) << " m</text></g>\n";
    out << legend.str() << "</svg>\n";
    return out.str();
}

}  // namespace simcli
