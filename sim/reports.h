// Reports of the command-line program: the closing summary table, the
// trace (CSV) and the picture (SVG). The formats are described in
// docs/script-language.md.
#pragma once

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "world.h"

namespace simcli {

// Degrees from +z (north) toward +x (east) of the vessel's nose, 0 .. 360.
double headingOf(const Vessel &v);

// The closing table: each vessel's position, speed, status, fuel and crew.
std::string summaryTable(sim::World &world);

// The plug-ins' report lines with the sound add-on's option calls folded to
// one line per sound id that names its vessel and the options it switched
// off (set to 0) or set. vesselNames: every vessel the run had, by handle.
std::vector<std::string> foldPluginReports(const std::vector<std::string> &lines,
                                           const std::map<const void *, std::string> &vesselNames);

// Follows every vessel step by step: writes the trace rows and keeps the
// tracks, speeds, crews and events for the picture.
class Recorder {
public:
    // trace: an open file or null.
    Recorder() = default;
    // Writes the header and from then on a row per vessel per sample.
    void setTrace(std::FILE *trace);
    static const char *traceHeader();
    // The run's planned length, s: how finely speeds are kept for the picture.
    void setSpan(double seconds) { span_ = seconds; }
    void sample(sim::World &world);  // after each step (and once before the first)
    void event(sim::World &world, const sim::LogEntry &entry);
    // Who is aboard which vessel now (the vessels with a crew roster).
    void crew(double simt, const std::map<std::string, std::set<std::string>> &aboard);
    // Every vessel the run had, by handle (removed ones too).
    const std::map<const void *, std::string> &vesselNames() const { return names_; }
    // The picture of the run as SVG text: a top-down map of the tracks with
    // coordinates on its frame, and under it a time strip of the whole run
    // (speeds, crews aboard, events) with the events listed.
    std::string svg(sim::World &world, const std::string &title) const;

private:
    struct Point {
        double x, z;
    };
    struct SpeedSample {
        double time, speed;  // s, m/s
    };
    struct Track {
        std::string className;
        std::vector<Point> points;
        bool rover = false;
        Point box[4]{};  // the airlock box's corners at the last sample
        bool hasBox = false;
        std::vector<SpeedSample> speeds;  // those the picture needs
        SpeedSample lastSpeed{};          // the latest, kept or not
    };
    struct Event {
        double time, x, z;
        std::string text;
    };
    struct CrewSpan {
        std::string vessel, member;
        double from, to;  // s; to < 0 while aboard
    };
    std::FILE *trace_ = nullptr;
    double span_ = 0;
    std::map<std::string, Track> tracks_;
    std::map<const void *, std::string> names_;
    std::vector<std::string> order_;  // names in order of appearance
    std::vector<Event> events_;
    std::vector<CrewSpan> crew_;
};

}  // namespace simcli
