// The picture of a run (--plot): one self-contained SVG file.
//
// At the top a map of the plain seen from above (east right, north up, one
// scale on both axes) with the tracks, airlock boxes and numbered event
// marks, metres on its frame. Under it a time strip from the run's start to
// its end, one time axis for all of it: each vessel's speed, a band for each
// crew member while aboard a vessel, and the events as numbered marks on the
// axis; then the list of the events.
//
// Only plain shapes and text are used (no fonts, styles or scripts from
// elsewhere), so that a browser and rsvg-convert draw it alike. Labels are
// placed where they fit inside the picture and clear of each other, their
// widths taken as a generous average for sans-serif letters.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "reports.h"

namespace simcli {

namespace {

constexpr double kWidth = 800;             // px
constexpr double kMapLeft = 64, kMapRight = kWidth - 24, kMapTop = 44;
constexpr double kMapMaxHeight = 420, kMapMinHeight = 180;
constexpr double kStripLeft = 180, kStripRight = kWidth - 24;  // the time axis
constexpr double kSpeedHeight = 110;       // px
constexpr double kBandHeight = 10, kBandGap = 4;
constexpr double kFont = 11, kSmallFont = 10;
constexpr size_t kListedEvents = 20;
const char *const kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b", "#e377c2"};

std::string num(double x, int decimals = 1) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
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

size_t letters(const std::string &s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Width in px, generously: wider than most sans-serif faces set it.
double textWidth(const std::string &s, double size, bool bold = false) {
    return static_cast<double>(letters(s)) * size * (bold ? 0.7 : 0.62);
}

// The text cut (on a letter) to fit width px, with an ellipsis.
std::string fitted(const std::string &s, double width, double size) {
    if (textWidth(s, size) <= width) return s;
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && textWidth(out + "...", size) + size > width) break;
        out += s[i];
    }
    return out + "...";
}

struct Box {
    double x0, y0, x1, y1;
    bool overlaps(const Box &o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    bool inside(const Box &o) const { return x0 >= o.x0 && x1 <= o.x1 && y0 >= o.y0 && y1 <= o.y1; }
};

// Labels placed one after another, each clear of those before it.
class Labels {
public:
    explicit Labels(Box bounds) : bounds_(bounds) {}
    // The box for a label of w x h px beside the point (x, y): the first of
    // the places around it that lies inside the bounds and clear of the
    // labels placed so far, else the nearest place inside the bounds.
    Box place(double x, double y, double w, double h) {
        constexpr double kGap = 5;  // px between the point and its label
        for (int ring = 0; ring < 8; ++ring) {
            const double lift = ring * (h + 2);
            const Box candidates[] = {
                {x + kGap, y - kGap - h - lift, x + kGap + w, y - kGap - lift},
                {x + kGap, y + kGap + lift, x + kGap + w, y + kGap + h + lift},
                {x - kGap - w, y - kGap - h - lift, x - kGap, y - kGap - lift},
                {x - kGap - w, y + kGap + lift, x - kGap, y + kGap + h + lift},
            };
            for (const Box &b : candidates)
                if (b.inside(bounds_) && std::none_of(placed_.begin(), placed_.end(), [&](const Box &p) { return p.overlaps(b); }))
                    return take(b);
        }
        Box b{x + kGap, y - kGap - h, x + kGap + w, y - kGap};
        const double dx = std::max(0.0, bounds_.x0 - b.x0) - std::max(0.0, b.x1 - bounds_.x1);
        const double dy = std::max(0.0, bounds_.y0 - b.y0) - std::max(0.0, b.y1 - bounds_.y1);
        return take({b.x0 + dx, b.y0 + dy, b.x1 + dx, b.y1 + dy});
    }

    // Keeps labels off a mark (a dot, the scale bar).
    void reserve(const Box &b) { placed_.push_back(b); }
    // The box for a label of w x h px centred under x, its top at y: the
    // first row down that is clear, inside the bounds across.
    Box placeBelow(double x, double y, double w, double h) {
        const double x0 = std::clamp(x - w / 2, bounds_.x0, bounds_.x1 - w);
        Box b{x0, y, x0 + w, y + h};
        for (int row = 0; row < 8; ++row, b.y0 += h + 2, b.y1 += h + 2)
            if (std::none_of(placed_.begin(), placed_.end(), [&](const Box &p) { return p.overlaps(b); })) break;
        return take(b);
    }

private:
    Box take(const Box &b) {
        placed_.push_back(b);
        return b;
    }
    Box bounds_;
    std::vector<Box> placed_;
};

// Text whose box is b (its baseline near the bottom).
std::string textAt(const Box &b, double size, const std::string &text, const std::string &attributes = "") {
    return "<text x=\"" + num(b.x0) + "\" y=\"" + num(b.y1 - 0.25 * size) + "\" font-size=\"" + num(size, 0) + "\"" +
           attributes + ">" + xmlEscape(text) + "</text>\n";
}

// Round steps for an axis of that length with about `count` of them.
double niceStep(double length, double count) {
    const double raw = length / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw) return m * power;
    return 10 * power;
}

std::string tickLabel(double value, double step) {
    char buf[48];
    const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(value) < step * 1e-6 ? 0.0 : value);
    return buf;
}

// Event numbers as one label: "3", "1-4", "2, 5".
std::string numbers(const std::vector<int> &n) {
    std::string out;
    for (size_t i = 0; i < n.size();) {
        size_t j = i;
        while (j + 1 < n.size() && n[j + 1] == n[j] + 1) ++j;
        if (!out.empty()) out += ", ";
        out += std::to_string(n[i]);
        if (j > i) out += (j == i + 1 ? ", " : "-") + std::to_string(n[j]);
        i = j + 1;
    }
    return out;
}

}  // namespace

std::string Recorder::svg(sim::World &world, const std::string &title) const {
    const double end = world.simTime() > 0 ? world.simTime() : 1.0;  // s, the run's end
    auto colourOf = [&](const std::string &name) {
        const size_t i = std::find(order_.begin(), order_.end(), name) - order_.begin();
        return kColours[i % (sizeof kColours / sizeof kColours[0])];
    };
    std::ostringstream body;

    // ---------------------------------------------------------------- map
    // The extent of everything drawn, with a margin, at one scale for both
    // axes; the frame is filled by widening the shorter side.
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
    const double mapWidth = kMapRight - kMapLeft;
    const double scale = std::min(mapWidth / (maxX - minX), kMapMaxHeight / (maxZ - minZ));  // px/m
    const double mapHeight = std::clamp((maxZ - minZ) * scale, kMapMinHeight, kMapMaxHeight);
    const double midX = (minX + maxX) / 2, midZ = (minZ + maxZ) / 2;
    minX = midX - mapWidth / scale / 2, maxX = midX + mapWidth / scale / 2;
    minZ = midZ - mapHeight / scale / 2, maxZ = midZ + mapHeight / scale / 2;
    const double mapBottom = kMapTop + mapHeight;
    auto px = [&](double x) { return kMapLeft + (x - minX) * scale; };
    auto pz = [&](double z) { return mapBottom - (z - minZ) * scale; };
    body << "<g class=\"map\">\n<rect class=\"frame\" x=\"" << num(kMapLeft) << "\" y=\"" << num(kMapTop) << "\" width=\""
         << num(mapWidth) << "\" height=\"" << num(mapHeight) << "\" fill=\"white\" stroke=\"#999\"/>\n";
    // Metres on the frame: east along the bottom, north up the left side.
    const double mapStep = niceStep(std::max(maxX - minX, maxZ - minZ), 8);
    for (double x = std::ceil(minX / mapStep) * mapStep; x <= maxX; x += mapStep) {
        body << "<line x1=\"" << num(px(x)) << "\" y1=\"" << num(kMapTop) << "\" x2=\"" << num(px(x)) << "\" y2=\""
             << num(mapBottom + 4) << "\" stroke=\"#eee\"/>\n";
        body << "<text x=\"" << num(px(x)) << "\" y=\"" << num(mapBottom + 15) << "\" font-size=\"" << kSmallFont
             << "\" text-anchor=\"middle\" fill=\"#555\">" << tickLabel(x, mapStep) << "</text>\n";
    }
    for (double z = std::ceil(minZ / mapStep) * mapStep; z <= maxZ; z += mapStep) {
        body << "<line x1=\"" << num(kMapLeft - 4) << "\" y1=\"" << num(pz(z)) << "\" x2=\"" << num(kMapRight) << "\" y2=\""
             << num(pz(z)) << "\" stroke=\"#eee\"/>\n";
        body << "<text x=\"" << num(kMapLeft - 7) << "\" y=\"" << num(pz(z) + 3.5) << "\" font-size=\"" << kSmallFont
             << "\" text-anchor=\"end\" fill=\"#555\">" << tickLabel(z, mapStep) << "</text>\n";
    }
    body << "<text x=\"" << num(kMapRight) << "\" y=\"" << num(mapBottom + 29) << "\" font-size=\"" << kSmallFont
         << "\" text-anchor=\"end\" fill=\"#555\">x: metres east</text>\n"
         << "<text x=\"" << num(kMapLeft) << "\" y=\"" << num(kMapTop - 6) << "\" font-size=\"" << kSmallFont
         << "\" fill=\"#555\">z: metres north</text>\n";
    // Tracks: a ring where each started, a dot where it ended.
    for (const std::string &name : order_) {
        const Track &t = tracks_.at(name);
        const char *c = colourOf(name);
        body << "<g class=\"vessel\" data-name=\"" << xmlEscape(name) << "\">\n";
        if (t.hasBox) {
            body << "<polygon class=\"airlock\" fill=\"none\" stroke=\"" << c << "\" stroke-dasharray=\"3,2\" points=\"";
            for (const Point &p : t.box) body << num(px(p.x)) << "," << num(pz(p.z)) << " ";
            body << "\"/>\n";
        }
        body << "<polyline fill=\"none\" stroke=\"" << c << "\" stroke-width=\"2\" points=\"";
        for (const Point &p : t.points) body << num(px(p.x)) << "," << num(pz(p.z)) << " ";
        body << "\"/>\n";
        if (!t.points.empty()) {
            const Point &s = t.points.front(), &e = t.points.back();
            body << "<circle cx=\"" << num(px(s.x)) << "\" cy=\"" << num(pz(s.z)) << "\" r=\"3\" fill=\"none\" stroke=\"" << c
                 << "\"/>\n<circle cx=\"" << num(px(e.x)) << "\" cy=\"" << num(pz(e.z)) << "\" r=\"4\" fill=\"" << c << "\"/>\n";
        }
        body << "</g>\n";
    }
    // The scale bar: a round length near a quarter of the width, in the lower right corner.
    double bar = std::pow(10.0, std::floor(std::log10((mapWidth / 4) / scale)));
    if (bar * 5 * scale < mapWidth / 3) bar *= 5;
    else if (bar * 2 * scale < mapWidth / 3) bar *= 2;
    const double barY = mapBottom - 10;
    body << "<g class=\"scale\"><line x1=\"" << num(kMapRight - 10 - bar * scale) << "\" y1=\"" << num(barY) << "\" x2=\""
         << num(kMapRight - 10) << "\" y2=\"" << num(barY) << "\" stroke=\"black\" stroke-width=\"2\"/><text x=\""
         << num(kMapRight - 10 - bar * scale) << "\" y=\"" << num(barY - 4) << "\" font-size=\"" << kSmallFont << "\">"
         << tickLabel(bar, bar) << " m</text></g>\n";
    // Labels: the vessels' names first, then the event numbers, grouped by
    // place; none over the scale bar, a vessel's last place or an event's.
    Labels mapLabels({kMapLeft + 2, kMapTop + 2, kMapRight - 2, mapBottom - 2});
    mapLabels.reserve({kMapRight - 12 - bar * scale, barY - 16, kMapRight - 8, barY + 2});
    for (const auto &[name, t] : tracks_)
        if (!t.points.empty())
            mapLabels.reserve({px(t.points.back().x) - 4, pz(t.points.back().z) - 4, px(t.points.back().x) + 4,
                               pz(t.points.back().z) + 4});
    for (const Event &e : events_) mapLabels.reserve({px(e.x) - 3, pz(e.z) - 3, px(e.x) + 3, pz(e.z) + 3});
    for (const std::string &name : order_) {
        const Track &t = tracks_.at(name);
        if (t.points.empty()) continue;
        const std::string text = name + " (" + t.className + ")";
        const Box b = mapLabels.place(px(t.points.back().x), pz(t.points.back().z), textWidth(text, kFont, true), kFont * 1.2);
        body << textAt(b, kFont, text, " class=\"name\" font-weight=\"bold\" fill=\"" + std::string(colourOf(name)) + "\"");
    }
    std::map<std::pair<long, long>, std::vector<int>> atPlace;  // 6 px cells
    std::vector<std::pair<long, long>> places;
    for (size_t i = 0; i < events_.size(); ++i) {
        const std::pair<long, long> cell{std::lround(px(events_[i].x) / 6), std::lround(pz(events_[i].z) / 6)};
        if (!atPlace.count(cell)) places.push_back(cell);
        atPlace[cell].push_back(static_cast<int>(i + 1));
    }
    for (const auto &cell : places) {
        const Event &e = events_[static_cast<size_t>(atPlace[cell].front() - 1)];
        const std::string text = numbers(atPlace[cell]);
        const Box b = mapLabels.place(px(e.x), pz(e.z), textWidth(text, kSmallFont), kSmallFont * 1.2);
        body << "<g class=\"event\"><circle cx=\"" << num(px(e.x)) << "\" cy=\"" << num(pz(e.z))
             << "\" r=\"2.5\" fill=\"#333\"/>" << textAt(b, kSmallFont, text, " fill=\"#333\"") << "</g>\n";
    }
    body << "</g>\n";

    // ---------------------------------------------------------------- time strip
    const double axisLength = kStripRight - kStripLeft;
    auto tx = [&](double t) { return kStripLeft + std::clamp(t / end, 0.0, 1.0) * axisLength; };
    double top = mapBottom + 52;
    body << "<g class=\"strip\">\n";
    // Speeds.
    // Of the rovers: the vessels with an airlock.
    double fastest = 1;
    for (const auto &[name, t] : tracks_) {
        if (!t.hasBox) continue;
        for (const SpeedSample &s : t.speeds) fastest = std::max(fastest, s.speed);
        fastest = std::max(fastest, t.lastSpeed.speed);
    }
    const double speedStep = niceStep(fastest, 4);
    const double speedTop = std::ceil(fastest / speedStep - 1e-9) * speedStep;
    const double speedBottom = top + kSpeedHeight;
    auto sy = [&](double v) { return speedBottom - v / speedTop * kSpeedHeight; };
    body << "<g class=\"speed\">\n<text x=\"" << num(kStripLeft - 40) << "\" y=\"" << num(top - 8) << "\" font-size=\""
         << kFont << "\" text-anchor=\"end\" font-weight=\"bold\">speed, m/s</text>\n";
    for (double v = 0; v <= speedTop + 1e-9; v += speedStep) {
        body << "<line x1=\"" << num(kStripLeft - 4) << "\" y1=\"" << num(sy(v)) << "\" x2=\"" << num(kStripRight)
             << "\" y2=\"" << num(sy(v)) << "\" stroke=\"#eee\"/>\n<text x=\"" << num(kStripLeft - 7) << "\" y=\""
             << num(sy(v) + 3.5) << "\" font-size=\"" << kSmallFont << "\" text-anchor=\"end\" fill=\"#555\">"
             << tickLabel(v, speedStep) << "</text>\n";
    }
    for (const std::string &name : order_) {
        const Track &t = tracks_.at(name);
        if (!t.hasBox || t.speeds.empty()) continue;
        body << "<polyline class=\"speed-line\" data-name=\"" << xmlEscape(name) << "\" fill=\"none\" stroke=\""
             << colourOf(name) << "\" stroke-width=\"1.5\" points=\"";
        for (const SpeedSample &s : t.speeds) body << num(tx(s.time)) << "," << num(sy(s.speed)) << " ";
        if (t.lastSpeed.time > t.speeds.back().time) body << num(tx(t.lastSpeed.time)) << "," << num(sy(t.lastSpeed.speed));
        body << "\"/>\n";
    }
    body << "</g>\n";
    top = speedBottom + 14;
    // Crews: a band per member while aboard a vessel.
    std::vector<std::pair<std::string, std::string>> rows;  // vessel, member
    for (const CrewSpan &span : crew_)
        if (std::find(rows.begin(), rows.end(), std::make_pair(span.vessel, span.member)) == rows.end())
            rows.emplace_back(span.vessel, span.member);
    if (!rows.empty()) {
        body << "<g class=\"crew\">\n<text x=\"" << num(kStripLeft - 40) << "\" y=\"" << num(top + 4) << "\" font-size=\""
             << kFont << "\" text-anchor=\"end\" font-weight=\"bold\">crew aboard</text>\n";
        top += 12;
        for (const auto &[vessel, member] : rows) {
            const std::string label = fitted(member + " in " + vessel, kStripLeft - 14, kSmallFont);
            body << "<text x=\"" << num(kStripLeft - 7) << "\" y=\"" << num(top + kBandHeight - 1.5) << "\" font-size=\""
                 << kSmallFont << "\" text-anchor=\"end\">" << xmlEscape(label) << "</text>\n";
            for (const CrewSpan &span : crew_) {
                if (span.vessel != vessel || span.member != member) continue;
                const double to = span.to < 0 ? end : span.to;
                body << "<rect class=\"aboard\" data-name=\"" << xmlEscape(member) << "\" x=\"" << num(tx(span.from))
                     << "\" y=\"" << num(top) << "\" width=\"" << num(std::max(1.0, tx(to) - tx(span.from)))
                     << "\" height=\"" << kBandHeight << "\" fill=\"" << colourOf(vessel) << "\" fill-opacity=\"0.6\"/>\n";
            }
            top += kBandHeight + kBandGap;
        }
        body << "</g>\n";
    }
    // The time axis, and the events on it: marks, their numbers in rows below.
    const double axisY = top + 4;
    const double timeStep = niceStep(end, 8);
    body << "<g class=\"time-axis\" data-t0=\"0\" data-t1=\"" << num(end, 3) << "\" data-x0=\"" << num(kStripLeft)
         << "\" data-x1=\"" << num(kStripRight) << "\">\n<line x1=\"" << num(kStripLeft) << "\" y1=\"" << num(axisY)
         << "\" x2=\"" << num(kStripRight) << "\" y2=\"" << num(axisY) << "\" stroke=\"black\"/>\n";
    for (double t = 0; t <= end + 1e-9; t += timeStep)
        body << "<line x1=\"" << num(tx(t)) << "\" y1=\"" << num(axisY) << "\" x2=\"" << num(tx(t)) << "\" y2=\""
             << num(axisY + 4) << "\" stroke=\"black\"/><text x=\"" << num(tx(t)) << "\" y=\"" << num(axisY + 15)
             << "\" font-size=\"" << kSmallFont << "\" text-anchor=\"middle\">" << tickLabel(t, timeStep) << "</text>\n";
    body << "<text x=\"" << num(kStripLeft - 7) << "\" y=\"" << num(axisY + 15) << "\" font-size=\"" << kSmallFont
         << "\" text-anchor=\"end\">time, s</text>\n";
    std::vector<std::pair<double, std::vector<int>>> marks;  // x, event numbers there
    for (size_t i = 0; i < events_.size(); ++i) {
        const double x = tx(events_[i].time);
        if (marks.empty() || x - marks.back().first > 2) marks.push_back({x, {}});
        marks.back().second.push_back(static_cast<int>(i + 1));
    }
    Labels axisLabels({4, axisY + 20, kWidth - 4, axisY + 20});
    double below = axisY + 20;
    for (const auto &[x, ns] : marks) {
        const std::string text = numbers(ns);
        const double w = textWidth(text, kSmallFont), h = kSmallFont * 1.2;
        const Box b = axisLabels.placeBelow(x, axisY + 20, w, h);
        below = std::max(below, b.y1);
        body << "<g class=\"event-mark\"><line x1=\"" << num(x) << "\" y1=\"" << num(axisY - 6) << "\" x2=\"" << num(x)
             << "\" y2=\"" << num(axisY) << "\" stroke=\"#333\" stroke-width=\"2\"/>"
             << textAt(b, kSmallFont, text, " fill=\"#333\"") << "</g>\n";
    }
    body << "</g>\n</g>\n";

    // ---------------------------------------------------------------- events
    top = below + 18;
    const double column = (kWidth - 2 * 24) / 2;
    const size_t listed = std::min(events_.size(), kListedEvents);
    const size_t perColumn = (listed + 1) / 2;
    body << "<g class=\"events\">\n";
    for (size_t i = 0; i < listed; ++i) {
        const Event &e = events_[i];
        const std::string text = fitted(std::to_string(i + 1) + "  " + num(e.time, 2) + " s  " + e.text, column - 12, kSmallFont);
        body << "<text x=\"" << num(24 + (i < perColumn ? 0 : column)) << "\" y=\""
             << num(top + 12.0 * static_cast<double>(i % perColumn)) << "\" font-size=\"" << kSmallFont << "\">"
             << xmlEscape(text) << "</text>\n";
    }
    double height = top + 12.0 * static_cast<double>(perColumn);
    if (events_.size() > listed) {
        body << "<text x=\"24\" y=\"" << num(height) << "\" font-size=\"" << kSmallFont << "\">... and "
             << events_.size() - listed << " more (the log lists them all)</text>\n";
        height += 12;
    }
    body << "</g>\n";
    height += 10;

    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << num(kWidth, 0) << "\" height=\"" << num(height, 0)
        << "\" viewBox=\"0 0 " << num(kWidth, 0) << " " << num(height, 0)
        << "\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"" << kFont << "\">\n"
        << "<title>" << xmlEscape(title) << "</title>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"#fbfaf7\"/>\n"
        << "<text x=\"24\" y=\"24\" font-size=\"14\">"
        << xmlEscape(fitted(title + ": seen from above, and in time", kWidth - 48, 14)) << "</text>\n"
        << body.str() << "</svg>\n";
    return out.str();
}

}  // namespace simcli
