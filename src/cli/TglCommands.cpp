/*
 * Adds the tgl command group: hash, dump, build, set and remove, each working on a TGL string
 * table through TGLFile. Tables are read through loadTable and written through update, which
 * rephrases file system errors. Build, set and remove take a lock beside the target with
 * lockBeside before writing. Set and remove hold that lock across both load and write, so a
 * concurrent change is not lost. Output goes to stdout as one block through emit.
 */
#include "cli/Commands.h"
#include "cli/TerminalHost.h"

#include "install/records/GameSession.h"
#include "install/source/PackageFile.h"

#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/NativePath.h"
#include "tgl/TGLFile.h"
#include "tgl/TGLStringHasher.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace veltro::cli {
namespace {

using codepage::utf16ToUtf8;
using codepage::utf8ToUtf16;
using tgl::TGLFile;

// stdout written in large blocks: a dump of a big table is mostly text.
void emit(const std::string& text) {
    // Bytes go out unchanged; main puts the standard streams in binary mode.
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// One line per entry: name, text and sound file name separated by tabs; tabs, line breaks and
// backslashes inside them are written as \t, \n, \r and \\ so every entry stays on its line.
void appendEscaped(std::string& out, std::u16string_view text) {
    // Escaping works on UTF-8 bytes, and multi-byte sequences never contain these ASCII bytes, so
    // they pass through untouched. For example, a, a real tab, b, a backslash and c become
    // a\tb\\c.
    for (char c : utf16ToUtf8(text)) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default: out.push_back(c);
        }
    }
}

// Held from before a table is read until it is written again, so two changes at once both land.
ExclusiveFileLock lockBeside(const std::string& path) {
    try {
        // The callback prints a waiting line while another process holds the lock.
        return install::lockTable(nativePath(path), [&] {
            std::cerr << terminalLine("Waiting for another change of " + path + " to finish...") << std::endl;
        });
    } catch (const std::system_error& e) {
        // The system_error becomes the program's Error with source "veltro tgl", so main prints
        // that source in front.
        throw Error("veltro tgl", "The table " + systemPathText(path) + " cannot be locked.  Reason: " + install::systemReason(e, nativePath(path)));
    }
}

// The file system's errors name only the system's reason; they get a sentence naming the table
// first and keep their source.
void update(TGLFile& file, const std::string& path, bool overwrite) {
    try {
        file.Update(path, overwrite);
    } catch (const Error& e) {
        // Only errors whose source starts with helper_ are rephrased; all others propagate as they
        // are.
        if (!e.source().starts_with("helper_")) throw;
        // Only the text after the last "Reason: " is kept, and the +8 skips that marker's eight
        // characters. "Open failed.  Reason: Access denied" yields "Access denied".
        throw Error(e.source(), "The table " + systemPathText(path) + " cannot be written.  Reason: " +
                                    (e.description().find("Reason: ") == std::string::npos
                                         ? oneLine(e.description())
                                         : oneLine(e.description().substr(e.description().rfind("Reason: ") + 8))));
    }
}

TGLFile loadTable(const std::string& path) {
    TGLFile file;
    file.SetFilename(path);
    // Load takes no path of its own, so the name is set first; set and remove later write back to
    // Filename().
    file.Load();
    return file;
}

int dump(const std::string& path, bool asJson) {
    const TGLFile file = loadTable(path);
    std::string out;
    if (asJson) {
        // Keys in the order the help gives them.
        nlohmann::ordered_json entries = nlohmann::ordered_json::array();
        for (const auto& entry : file.Strings()) {
            entries.push_back({{"name", utf16ToUtf8(entry->Name)},
                               {"text", utf16ToUtf8(entry->Data)},
                               {"sound", utf16ToUtf8(entry->MediaFilename)}});
        }
        // ordered_json keeps name, text and sound in insertion order. The whole dump is one JSON
        // line ending in a newline.
        out = nlohmann::ordered_json{{"entries", std::move(entries)}}.dump() + "\n";
    } else {
        for (const auto& entry : file.Strings()) {
            appendEscaped(out, entry->Name);
            out.push_back('\t');
            appendEscaped(out, entry->Data);
            out.push_back('\t');
            appendEscaped(out, entry->MediaFilename);
            out.push_back('\n');
        }
    }
    emit(out);
    return 0;
}

// {"entries":[{"name":..., "text":..., "sound":...}, ...]}, as `dump --json` prints it. A text
// or sound given is kept exactly (so a dump builds back the same table); one left out gets the
// collection's default (" " and name + ".wav").
int build(const std::string& jsonPath, const std::string& outPath, bool overwrite) {
    constexpr const char* kSource = "veltro tgl build";
    std::ifstream in(nativePath(jsonPath), std::ios::binary);
    if (!in) throw Error(kSource, "Cannot read the JSON file '" + jsonPath + "'.");
    // Parsed from memory: the parser reads a stream a character at a time.
    const std::string json{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // bad() catches a read error partway through; reaching end of file alone does not set it.
    if (in.bad()) throw Error(kSource, "Cannot read the JSON file '" + jsonPath + "'.");
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(json);
    } catch (const nlohmann::json::exception& e) {
        throw Error(kSource, "The file '" + jsonPath + "' is not valid JSON: " + e.what());
    }
    // A top-level array, string or number gives end(), so each of them gets the same "no entries"
    // error.
    const auto entries = document.is_object() ? document.find("entries") : document.end();
    if (entries == document.end() || !entries->is_array()) {
        throw Error(kSource, "The file '" + jsonPath + "' holds no \"entries\" array.");
    }

    TGLFile file;
    std::size_t number = 0;
    for (const auto& item : *entries) {
        ++number;
        // number counts from 1, so messages name the entry the way a person counts it.
        const auto where = [&] { return "Entry " + std::to_string(number) + " of '" + jsonPath + "'"; };
        const auto text = [&](const char* field) -> std::optional<std::u16string> {
            // A non-object item yields nullopt for every field, so it fails as having no name.
            if (!item.is_object()) return std::nullopt;
            const auto found = item.find(field);
            if (found == item.end()) return std::nullopt;
            // A field that is present but not a string is an error; a JSON null counts as present.
            if (!found->is_string()) throw Error(kSource, where() + ": \"" + field + "\" must be a string.");
            return utf8ToUtf16(found->get_ref<const std::string&>());
        };
        const auto name = text("name");
        if (!name) throw Error(kSource, where() + " has no \"name\".");
        // The duplicate check runs before Add; as the message says, "Foo" after "foo" is refused.
        if (file.Strings().Lookup(*name)) {
            throw Error(kSource, where() + ": the name '" + utf16ToUtf8(*name) +
                                     "' is already in the table (names are compared without regard to case).");
        }
        const auto data = text("text");
        const auto sound = text("sound");
        // Missing fields reach Add as empty strings, which lets Add fill in its defaults.
        auto entry = file.Strings().Add(*name, data.value_or(u""), sound.value_or(u""));
        // Add fills in a blank text or sound; one given stays exactly as given.
        if (data && tgl::isBlank(*data)) entry->Data = *data;
        if (sound && tgl::isBlank(*sound)) entry->MediaFilename = *sound;
    }
    // The lock is taken only after the whole JSON is checked, so a bad file never waits on it; it
    // is held until update returns.
    const ExclusiveFileLock lock = lockBeside(outPath);
    update(file, outPath, overwrite);
    return 0;
}

int set(const std::string& path, const std::string& name, const std::optional<std::string>& text,
        const std::optional<std::string>& sound) {
    // Locking before the load means no other change can land between reading and writing.
    const ExclusiveFileLock lock = lockBeside(path);
    TGLFile file = loadTable(path);
    const std::u16string key = utf8ToUtf16(name);
    // An existing entry keeps any field not given; a new entry gets empty strings for missing
    // fields.
    if (auto entry = file.Strings().Lookup(key)) {
        if (text) entry->Data = utf8ToUtf16(*text);
        if (sound) entry->MediaFilename = utf8ToUtf16(*sound);
    } else {
        file.Strings().Add(key, utf8ToUtf16(text.value_or("")), utf8ToUtf16(sound.value_or("")));
    }
    // Overwrite is true because the table is edited in place.
    update(file, file.Filename(), true);
    return 0;
}

int remove(const std::string& path, const std::string& name) {
    const ExclusiveFileLock lock = lockBeside(path);
    TGLFile file = loadTable(path);
    file.Strings().Remove(std::u16string_view(utf8ToUtf16(name)));
    update(file, file.Filename(), true);
    return 0;
}

} // namespace

void addTglCommands(CLI::App& app) {
    auto* group = app.add_subcommand("tgl", "Read and edit the game's TGL string tables");
    group->require_subcommand(1);

    // These statics hold the parsed values for the action lambdas, which run after parsing.
    static std::vector<std::string> hashNames;
    auto* hash = group->add_subcommand("hash", "Print each name's eight-digit hash key, one per line");
    hash->add_option("NAME", hashNames, "Entry names (UTF-8)")->required();
    setAction(hash, [] {
        const tgl::TGLStringHasher hasher;
        std::string out;
        // Each name is converted to UTF-16 before hashing and printed one per line, in argument
        // order.
        for (const auto& name : hashNames) out += hasher.HashString(utf8ToUtf16(name)) + "\n";
        emit(out);
        return 0;
    });

    static std::string dumpFile;
    static bool dumpJson = false;
    auto* dumpCommand = group->add_subcommand(
        "dump", "Print the entries in file order: name, text and sound file name, tab-separated (or as JSON)");
    dumpCommand->add_option("FILE", dumpFile, "TGL file")->required();
    dumpCommand->add_flag("--json", dumpJson, "Print {\"entries\":[{\"name\":..,\"text\":..,\"sound\":..}]}");
    setAction(dumpCommand, [] { return dump(dumpFile, dumpJson); });

    static std::string buildJson, buildOut;
    static bool buildOverwrite = false;
    auto* buildCommand = group->add_subcommand(
        "build", "Write a table from JSON in the form dump --json prints; a text or sound left out gets the "
                 "default (\" \", name + \".wav\")");
    buildCommand->add_option("JSON", buildJson, "JSON file (UTF-8)")->required();
    buildCommand->add_option("OUT", buildOut, "TGL file to write")->required();
    // Without --overwrite, update is told not to replace an existing OUT.
    buildCommand->add_flag("--overwrite", buildOverwrite, "Replace OUT when it exists");
    setAction(buildCommand, [] { return build(buildJson, buildOut, buildOverwrite); });

    static std::string setFile, setName;
    // optional separates a field left out from one given empty: --text "" sets an empty text,
    // while leaving --text out keeps the existing one.
    static std::optional<std::string> setText, setSound;
    auto* setCommand = group->add_subcommand("set", "Add an entry, or change the text or sound of an existing one");
    setCommand->add_option("FILE", setFile, "TGL file")->required();
    setCommand->add_option("NAME", setName, "Entry name")->required();
    setCommand->add_option("--text", setText, "The entry's text");
    setCommand->add_option("--sound", setSound, "The entry's sound file name");
    setAction(setCommand, [] { return set(setFile, setName, setText, setSound); });

    static std::string removeFile, removeName;
    auto* removeCommand = group->add_subcommand("remove", "Remove one entry");
    removeCommand->add_option("FILE", removeFile, "TGL file")->required();
    removeCommand->add_option("NAME", removeName, "Entry name")->required();
    setAction(removeCommand, [] { return remove(removeFile, removeName); });
}

} // namespace veltro::cli
