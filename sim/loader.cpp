// The stand-in host's module loader: vessel modules and plug-ins are opened
// with the platform's dynamic loader (library.h), so their load glue runs,
// and their entry points are found by name. Failures come back as text
// naming the file and the loader's own message; nothing here aborts.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "internal.h"
#include "library.h"

namespace fs = std::filesystem;

namespace sim {

// Resolves the relative path one component at a time, with path holding what has been matched on
// disk so far. A path comes back even when nothing matches, so the caller learns of a missing file
// by failing to open it. With root "host" and "modules\rover.so", a file stored as
// Modules/Rover.so gives "host/Modules/Rover.so".
std::string findIgnoringCase(const std::string &root, const std::string &relative) {
    fs::path path = root.empty() ? fs::path(".") : fs::path(root);
    std::string rel = relative;
    // Must come before the split: where the backslash is no separator, "Modules\Rover" would
    // otherwise be one component and match no folder.
    std::replace(rel.begin(), rel.end(), '\\', '/');
    fs::path wanted(rel);
    for (auto it = wanted.begin(); it != wanted.end(); ++it) {
        const std::string part = it->string();
        // A trailing slash yields an empty last component, which would only add a separator to the
        // result.
        if (part.empty()) continue;
        fs::path exact = path / part;
        std::error_code ec;
        // The exact spelling wins over one that differs in case, and spares reading the folder.
        // With ec, a folder that cannot be examined counts as no match instead of throwing.
        if (fs::exists(exact, ec)) {
            path = exact;
            continue;
        }
        bool matched = false;
        // If several entries differ only in case, the first one the iterator yields is taken, and
        // that order is unspecified. An iterator that fails to open is already at its end, so the
        // loop does nothing.
        if (fs::is_directory(path, ec))
            for (const auto &entry : fs::directory_iterator(path, ec))
                if (equalsIgnoreCase(entry.path().filename().string(), part)) {
                    path = entry.path();
                    matched = true;
                    break;
                }
        if (!matched) {
            // Nothing matches: the rest as written, so the message names it.
            for (; it != wanted.end(); ++it) path /= *it;
            // The inner loop has left it at the end; without this break the outer loop would step
            // past it.
            break;
        }
    }
    // Folds "." and ".." as text, without touching the disk. openModule compares these strings to
    // recognise a module it already has.
    return path.lexically_normal().string();
}

// Class configuration: Config/Vessels/<class>.cfg, else Config/<class>.cfg
// as the host also looks there, and the module it names.
World::Impl::ClassInfo World::Impl::classInfo(const std::string &className) const {
    ClassInfo info;
    info.configPath = findIgnoringCase(settings.root, "Config/Vessels/" + className + ".cfg");
    std::ifstream in(info.configPath);
    if (!in) {
        const std::string second = findIgnoringCase(settings.root, "Config/" + className + ".cfg");
        in.clear();
        in.open(second);
        if (!in) return info;  // the message names the first place
        info.configPath = second;
    }
    // Says that a file was opened, not that it names a module; moduleForClass tests the two
    // separately.
    info.found = true;
    std::string line;
    while (std::getline(in, line)) {
        // Files with Windows line ends leave a carriage return here when the platform does not
        // translate them.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        info.lines.push_back(line);
        size_t eq = line.find('=');
        // The key is compared whole and without regard to case, so "module = Rover" counts and
        // "ModuleX = Rover" does not. A later Module line replaces an earlier one.
        if (eq != std::string::npos && equalsIgnoreCase(trim(line.substr(0, eq)), "Module"))
            info.moduleName = trim(line.substr(eq + 1));
    }
    return info;
}

// The suffix is added here, so the configuration gives the name without one. A name may include a
// subfolder, with either kind of slash.
std::string World::Impl::modulePath(const std::string &moduleName) const {
    std::string name = moduleName;
    std::replace(name.begin(), name.end(), '\\', '/');
    return findIgnoringCase(settings.root, "Modules/" + name + library::kModuleSuffix);
}

// The leading slash is tested separately because Windows does not count a path without a drive as
// absolute. Absolute paths are returned as given, with no search for other case.
std::string World::Impl::fromRoot(const std::string &path) const {
    if (!path.empty() && (path[0] == '/' || fs::path(path).is_absolute())) return path;
    return findIgnoringCase(settings.root, path);
}

}  // namespace sim

using sim::LoadedModule;
using sim::LoadResult;

namespace {

// Serves both vessel modules and plug-ins. The module joins w.modules only once it is open and its
// required entry points are found, so a failed load leaves the list as it was.
LoadResult openModule(sim::World::Impl &w, const std::string &path, bool plugin) {
    LoadResult result;
    std::string full = w.fromRoot(path);
    for (auto &m : w.modules)
        if (m->path == full) {
            // One file cannot serve both ways: a plug-in is loaded without looking up the entry
            // points that a vessel module must have.
            if (m->plugin != plugin) {
                result.error = full + " is already loaded as a " + (m->plugin ? "plug-in" : "vessel module");
                return result;
            }
            result.module = m.get();
            return result;
        }

    auto module = std::make_unique<LoadedModule>();
    module->path = full;
    module->plugin = plugin;
    sim::ActiveWorld active(&w);
    // The library's load code runs inside open and may call InitLib, which stores its handle in
    // the module that loading points to. It is reset straight afterwards, on failure too, so that
    // a later InitLib call is not credited to this module.
    w.loading = module.get();
    std::string message;
    void *handle = sim::library::open(full, message);
    w.loading = nullptr;
    if (handle == nullptr) {
        result.error = "cannot load " + full + ": " + message;
        return result;
    }
    module->handle = handle;
    if (!plugin) {
        struct Entry {
            const char *name;
            void **slot;
        };
        void *init = nullptr, *exit = nullptr, *version = nullptr;
        for (Entry e : {Entry{"ovcInit", &init}, Entry{"ovcExit", &exit}, Entry{"GetModuleVersion", &version}}) {
            std::string message;
            *e.slot = sim::library::symbol(handle, e.name, &message);
            if (*e.slot == nullptr) {
                // The error is built before the library is closed, and close's own message goes to
                // ignored, so the caller is told about the missing entry point.
                result.error = full + ": no entry point " + e.name + ": " + message;
                std::string ignored;
                sim::library::close(handle, ignored);
                return result;
            }
        }
        module->ovcInit = reinterpret_cast<VESSEL *(*)(OBJHANDLE, int)>(init);
        module->ovcExit = reinterpret_cast<void (*)(VESSEL *)>(exit);
        module->getModuleVersion = reinterpret_cast<int (*)()>(version);
    }
    w.note(std::string(plugin ? "loaded plug-in " : "loaded module ") + full);
    w.modules.push_back(std::move(module));
    // The pointer is taken from the list because module is empty after the move. The list holds
    // pointers, so the LoadedModule keeps its address when the list grows.
    result.module = w.modules.back().get();
    return result;
}

}  // namespace

namespace sim {

LoadResult World::loadModule(const std::string &path) { return openModule(*impl_, path, false); }

LoadResult World::loadPlugin(const std::string &path) { return openModule(*impl_, path, true); }

std::vector<std::string> World::pluginReports() const {
    using LineSink = void (*)(const char *, void *);
    using Report = void (*)(LineSink, void *);
    // The sink is a plain function pointer, so its lambda can capture nothing; the prefix and the
    // list travel through the context argument instead.
    struct Collector {
        std::string prefix;
        std::vector<std::string> *lines;
    };
    std::vector<std::string> lines;
    for (const auto &m : impl_->modules) {
        if (!m->plugin || m->handle == nullptr) continue;
        auto report = reinterpret_cast<Report>(sim::library::symbol(m->handle, "SimHostReport"));
        if (report == nullptr) continue;
        Collector collector{fs::path(m->path).filename().string() + ": ", &lines};
        report(
            [](const char *text, void *context) {
                auto *c = static_cast<Collector *>(context);
                c->lines->push_back(c->prefix + (text != nullptr ? text : ""));
            },
            &collector);
    }
    return lines;
}

// Gives -1 when the vessel is unknown, has no open module or its module lacks the entry point;
// otherwise the module's own result, unchanged.
int World::vesselCommand(OBJHANDLE h, const std::string &command) {
    using Command = int (*)(VESSEL *, const char *);
    Vessel *v = impl_->find(h);
    if (v == nullptr || v->module == nullptr || v->module->handle == nullptr) return -1;
    auto entry = reinterpret_cast<Command>(sim::library::symbol(v->module->handle, "SimHostVesselCommand"));
    if (entry == nullptr) return -1;
    ActiveWorld active(impl_.get());
    ++impl_->callbackDepth;
    const int result = entry(v->iface, command.c_str());
    --impl_->callbackDepth;
    // The module may have written through the pointer from oapiDebugString, so the line is
    // examined once the call has returned.
    impl_->checkDebugLine();
    return result;
}

std::vector<std::string> World::vesselReport(OBJHANDLE h) {
    using LineSink = void (*)(const char *, void *);
    using Report = void (*)(VESSEL *, LineSink, void *);
    std::vector<std::string> lines;
    Vessel *v = impl_->find(h);
    if (v == nullptr || v->module == nullptr || v->module->handle == nullptr) return lines;
    auto report = reinterpret_cast<Report>(sim::library::symbol(v->module->handle, "SimHostVesselReport"));
    if (report == nullptr) return lines;
    ActiveWorld active(impl_.get());
    report(
        v->iface,
        [](const char *text, void *context) {
            static_cast<std::vector<std::string> *>(context)->push_back(text != nullptr ? text : "");
        },
        &lines);
    return lines;
}

LoadResult World::moduleForClass(const std::string &className) {
    LoadResult result;
    Impl::ClassInfo info = impl_->classInfo(className);
    if (!info.found) {
        result.error = "unknown vessel class " + className + ": cannot read " + info.configPath;
        return result;
    }
    if (info.moduleName.empty()) {
        result.error = info.configPath + ": no \"Module = NAME\" line";
        return result;
    }
    return loadModule(impl_->modulePath(info.moduleName));
}

bool World::unloadModule(LoadedModule *module) {
    auto &modules = impl_->modules;
    // Compares addresses without following module, so a pointer to a module already unloaded can
    // be answered with false.
    auto it = std::find_if(modules.begin(), modules.end(), [&](auto &m) { return m.get() == module; });
    if (it == modules.end()) return false;
    // A vessel still using the module would be left with pointers into code that is gone.
    for (auto &v : impl_->vessels)
        if (v->module == module) return false;
    ActiveWorld active(impl_.get());
    // Copied because erase destroys the module, and the last note still needs its path.
    std::string path = module->path;
    std::string message;
    // The entry is erased only after a successful close; after a failure the module stays listed
    // and can be used or unloaded again.
    if (!sim::library::close(module->handle, message)) {  // the module's unload glue runs here
        note("cannot unload " + path + ": " + message);
        return false;
    }
    modules.erase(it);
    note("unloaded " + path);
    return true;
}

}  // namespace sim
