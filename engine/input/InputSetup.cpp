/*
 * Builds the table of named axes and buttons from JSON and refuses anything it does not recognise.
 * Loading reads the file and turns read and syntax errors into LoadError, then parse walks the two
 * lists. For each entry the name is read first, because it becomes part of the path in later error
 * messages; an EntryReader then checks the field names and converts the values. Pad rules that
 * span several fields are tested last, when the whole entry has been read.
 */
#include "engine/input/InputSetup.h"

#include "engine/Assets.h"
#include "engine/FileRead.h"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace engine {
namespace {

using nlohmann::json;

// Holds references to the file name and the JSON entry, so it must not outlive either. Parse makes
// one per entry, inside the loop.
struct EntryReader {
    const std::string& file;
    std::string path; // "axes[3] (Horizontal)"
    const json& entry;

    [[noreturn]] void fail(const std::string& field, const std::string& expected) const { throw LoadError(file, path, field, expected); }

    // Null means the field is absent, and callers then keep the default. A field written as JSON
    // null is present, so it comes back as a pointer and fails the caller's type check.
    const json* get(const char* field) const {
        auto it = entry.find(field);
        return it == entry.end() ? nullptr : &*it;
    }

    // Converts an array of strings through lookup, which must return something that tests false
    // for an unknown name. An absent field gives an empty list. Order and repeats are kept, and a
    // fault names the element, such as keys[2].
    template <class T, class Lookup> std::vector<T> names(const char* field, Lookup lookup, const std::string& what) const {
        std::vector<T> out;
        const json* v = get(field);
        if (!v) return out;
        if (!v->is_array()) fail(field, "an array of " + what);
        for (std::size_t i = 0; i < v->size(); ++i) {
            const json& item = (*v)[i];
            std::string at = std::string(field) + "[" + std::to_string(i) + "]";
            if (!item.is_string()) fail(at, what);
            auto found = lookup(item.get<std::string>());
            if (!found) fail(at, what + " (\"" + item.get<std::string>() + "\" is not one)");
            out.push_back(*found);
        }
        return out;
    }

    std::vector<KeyCode> keys(const char* field) const {
        return names<KeyCode>(
            field, [](const std::string& n) { return keyFromName(n); }, "a key name such as \"Space\" or \"Left\"");
    }
    std::vector<PadButton> padButtons(const char* field) const {
        return names<PadButton>(
            field, [](const std::string& n) { return padButtonFromName(n); }, "a pad button name (a, b, x, y, leftshoulder, dpup...)");
    }

    int pad() const {
        const json* v = get("pad");
        // -1 stands for "not given", which must stay distinct from 0, the value for any pad; parse
        // relies on this to demand a pad for pad controls.
        if (!v) return -1;
        // The integer test has to come first: get<long long> on a string would throw the JSON
        // library's own exception instead of a LoadError.
        if (!v->is_number_integer() || v->get<long long>() < 0 || v->get<long long>() > kMaxPads)
            fail("pad", "a whole number from 0 (any pad) to " + std::to_string(kMaxPads));
        return static_cast<int>(v->get<long long>());
    }

    // Turns a misspelt field into an error. Otherwise get() would simply not find the intended
    // name and the default would be used silently.
    void onlyFields(std::initializer_list<const char*> allowed) const {
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            bool ok = false;
            for (const char* a : allowed) ok = ok || it.key() == a;
            if (!ok) {
                std::string list;
                for (const char* a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
                fail(it.key(), "no such field (known: " + list + ")");
            }
        }
    }
};

// The set of seen names belongs to the caller, who keeps one for axes and one for buttons. An axis
// and a button may therefore share a name, but two axes may not.
std::string entryName(const json& entry, const std::string& file, const std::string& path, std::set<std::string>& seen) {
    auto it = entry.find("name");
    if (it == entry.end() || !it->is_string() || it->get<std::string>().empty()) throw LoadError(file, path, "name", "a non-empty string");
    std::string name = it->get<std::string>();
    if (!seen.insert(name).second) throw LoadError(file, path, "name", "a name not used before (\"" + name + "\" is taken)");
    return name;
}

const json& list(const json& root, const char* key, const std::string& file) {
    // Static because the function returns a reference: a missing list must give an empty array
    // that outlives the call, so the caller's loop runs zero times.
    static const json empty = json::array();
    auto it = root.find(key);
    if (it == root.end()) return empty;
    if (!it->is_array()) throw LoadError(file, "", key, "an array of entries");
    return *it;
}

} // namespace

InputSetup InputSetup::parse(const json& root, const std::string& file) {
    // Path and field are empty because the fault lies in the document as a whole.
    if (!root.is_object()) throw LoadError(file, "", "", "an object with \"axes\" and \"buttons\"");
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != "axes" && it.key() != "buttons") throw LoadError(file, "", it.key(), "no such field (known: axes, buttons)");

    InputSetup setup;
    std::set<std::string> axisNames, buttonNames;

    const json& axes = list(root, "axes", file);
    for (std::size_t i = 0; i < axes.size(); ++i) {
        std::string path = "axes[" + std::to_string(i) + "]";
        if (!axes[i].is_object()) throw LoadError(file, path, "", "an object");
        Axis a;
        a.name = entryName(axes[i], file, path, axisNames);
        EntryReader r{file, path + " (" + a.name + ")", axes[i]};
        r.onlyFields(
            {"name", "negativeKeys", "positiveKeys", "pad", "padAxis", "negativePadButtons", "positivePadButtons", "invert", "deadZone"});
        a.negativeKeys = r.keys("negativeKeys");
        a.positiveKeys = r.keys("positiveKeys");
        a.pad = r.pad();
        if (const json* v = r.get("padAxis")) {
            if (!v->is_string() || !padAxisFromName(v->get<std::string>()))
                r.fail("padAxis", "one of leftx, lefty, rightx, righty, lefttrigger, righttrigger");
            a.padAxis = padAxisFromName(v->get<std::string>());
        }
        a.negativePadButtons = r.padButtons("negativePadButtons");
        a.positivePadButtons = r.padButtons("positivePadButtons");
        if (const json* v = r.get("invert")) {
            if (!v->is_boolean()) r.fail("invert", "true or false");
            a.invert = v->get<bool>();
        }
        if (const json* v = r.get("deadZone")) {
            // Written as a negated range so that a NaN, possible in a json value built in code,
            // fails too. 0 is accepted and 1 is not.
            if (!v->is_number() || !(v->get<double>() >= 0 && v->get<double>() < 1)) r.fail("deadZone", "a number in [0, 1)");
            a.deadZone = v->get<float>();
        }
        bool usesPad = a.padAxis || !a.negativePadButtons.empty() || !a.positivePadButtons.empty();
        // Tested only after every pad field is read, as the rule spans them. "padAxis" without
        // "pad" fails, "pad": 0 passes, and a pad number with no pad control is accepted.
        if (usesPad && a.pad < 0) r.fail("pad", "a pad number (0 for any pad, 1 to 8) for the pad controls");
        setup.axes.push_back(std::move(a));
    }

    const json& buttons = list(root, "buttons", file);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        std::string path = "buttons[" + std::to_string(i) + "]";
        if (!buttons[i].is_object()) throw LoadError(file, path, "", "an object");
        Button b;
        b.name = entryName(buttons[i], file, path, buttonNames);
        EntryReader r{file, path + " (" + b.name + ")", buttons[i]};
        r.onlyFields({"name", "keys", "mouseButtons", "pad", "padButtons"});
        b.keys = r.keys("keys");
        b.mouseButtons = r.names<MouseButton>(
            "mouseButtons", [](const std::string& n) { return mouseButtonFromName(n); }, "a mouse button name (Left, Right, Middle)");
        b.pad = r.pad();
        b.padButtons = r.padButtons("padButtons");
        // Same rule as for axes, but keys and mouse buttons need no pad, so a button made only of
        // those keeps -1.
        if (!b.padButtons.empty() && b.pad < 0) r.fail("pad", "a pad number (0 for any pad, 1 to 8) for the pad buttons");
        setup.buttons.push_back(std::move(b));
    }
    return setup;
}

InputSetup InputSetup::load(const std::filesystem::path& file) {
    std::string text;
    try {
        text = readFileBytes(file);
    } catch (const FileReadError& e) {
        // Converted so that an unreadable file reaches the caller as the same exception type as a
        // malformed one.
        throw LoadError(file.string(), "", "", "a readable file (" + e.reason() + ")");
    }
    json root;
    try {
        root = json::parse(text);
    } catch (const json::exception& e) { // parse_error, and out_of_range for a number past double
        throw LoadError(file.string(), "", "", std::string("valid JSON (") + e.what() + ")");
    }
    return parse(root, file.string());
}

} // namespace engine
