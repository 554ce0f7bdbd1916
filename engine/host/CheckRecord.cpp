/*
 * Writes a check record as lines of text and reads such text back, strictly enough that anything
 * malformed gives nothing. ParseCheckRecord takes lines one at a time from a cursor over the
 * caller's text, strips each line's leading word and hands the remainder to small parsers for
 * numbers, digests and paths. An empty optional passes through these steps, so a missing line and
 * a wrong one end alike. FormatCheckRecord must stay in step with the parser: same words, same
 * order, same spelling of numbers.
 */
#include "engine/host/CheckRecord.h"

#include "engine/core/HexDigit.h"
#include "engine/scene/Project.h"

#include <algorithm>
#include <charconv>
#include <fmt/format.h>

namespace Engine {

namespace {

// Compared whole, so a change to the line format needs a new text here for records in the old
// format to be refused.
constexpr std::string_view kFirstLine = "runner content check 2";
// Far above the files any scene's load reads.
constexpr size_t kMaxInputs = 100000;

// The record's lines in turn; an empty view once they end or when the text does not end in
// a newline (a record cut short).
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    std::optional<std::string_view> Next() {
        const size_t end = text_.find('\n');
        // The unfinished piece stays in text_, so AtEnd remains false and ParseCheckRecord's loop
        // runs into the empty line and refuses the record.
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view line = text_.substr(0, end);
        text_.remove_prefix(end + 1);
        return line;
    }
    bool AtEnd() const { return text_.empty(); }

private:
    std::string_view text_;
};

// `line` past `head`, or nothing when it does not start so.
std::optional<std::string_view> After(std::optional<std::string_view> line, std::string_view head) {
    if (!line || !line->starts_with(head)) {
        return std::nullopt;
    }
    return line->substr(head.size());
}

// A decimal number of at most nine digits with nothing after it but `rest`'s start.
std::optional<size_t> Number(std::string_view text, std::string_view* rest = nullptr) {
    size_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    const size_t used = static_cast<size_t>(end - text.data());
    // A leading zero is refused, so a value has one spelling: "0" and "70" pass, "07" does not.
    // Nine digits also keep the caller's running sum far from overflow.
    if (ec != std::errc() || used == 0 || used > 9 || (used > 1 && text[0] == '0')) {
        return std::nullopt;
    }
    if (rest != nullptr) {
        *rest = text.substr(used);
    } else if (used != text.size()) {
        return std::nullopt;
    }
    return value;
}

// Exactly sixteen lowercase hex digits, as {:016x} writes them; at four bits each they fill the
// 64-bit value with nothing shifted out.
std::optional<std::uint64_t> Digest(std::string_view text) {
    if (text.size() != 16) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        const int digit = HexDigit(c);
        if (digit < 0 || (c >= 'A' && c <= 'F')) {
            return std::nullopt;
        }
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    return value;
}

bool Printable(std::string_view text) {
    for (const char c : text) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
        // names would be refused.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return false;
        }
    }
    return !text.empty();
}

} // namespace

bool RecordablePath(std::string_view path) {
    if (!Printable(path)) {
        return false;
    }
    // Read for every input of every scene at each start: the lexically normal form of a
    // relative path inside the folder, told by its parts, without building a path.
    for (size_t at = 0; at <= path.size();) {
        // With no further slash the part runs to the end of the path. The loop's <= lets "a/"
        // yield a last, empty part, which is refused just as the first part of "/a" is.
        const size_t end = std::min(path.find('/', at), path.size());
        const std::string_view part = path.substr(at, end - at);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        at = end + 1;
    }
    return true;
}

namespace {

std::optional<NotedRead> Input(std::string_view line) {
    if (auto rest = After(line, "missing ")) {
        if (RecordablePath(*rest)) {
            return NotedRead{std::string(*rest), NotedRead::Kind::Missing, 0};
        }
    } else if (auto read = After(line, "read ")) {
        const auto digest = Digest(read->substr(0, 16));
        // The length is tested before index 16 and substr(17), which would throw on a shorter
        // line. More than 17 means sixteen digits, a space and at least one character of path.
        if (digest && read->size() > 17 && (*read)[16] == ' ' && RecordablePath(read->substr(17))) {
            return NotedRead{std::string(read->substr(17)), NotedRead::Kind::Read, *digest};
        }
    }
    return std::nullopt;
}

} // namespace

// Checks nothing itself: a path that fails RecordablePath, or a program with a space in it, gives
// text that ParseCheckRecord refuses whole. The map's ascending order is the scene order the
// parser demands.
std::string FormatCheckRecord(const CheckRecord& record) {
    std::string text = fmt::format("{}\nprogram {}\nproject {:016x}\nscenes {}\n", kFirstLine,
                                   record.program, record.project, record.scenes);
    for (const auto& [scene, inputs] : record.inputs) {
        text += fmt::format("scene {} {}\n", scene, inputs.size());
        for (const NotedRead& input : inputs) {
            if (input.kind == NotedRead::Kind::Missing) {
                text += fmt::format("missing {}\n", input.path);
            } else {
                text += fmt::format("read {:016x} {}\n", input.digest, input.path);
            }
        }
    }
    return text;
}

std::optional<CheckRecord> ParseCheckRecord(std::string_view text) {
    if (text.size() > CheckRecord::kMaxBytes) {
        return std::nullopt;
    }
    Lines lines(text);
    CheckRecord record;
    if (lines.Next() != kFirstLine) {
        return std::nullopt;
    }
    // Each call to Next consumes a line, so these three statements must keep the order in which
    // the fields are written.
    const auto program = After(lines.Next(), "program ");
    const auto project = After(lines.Next(), "project ");
    const auto scenes = After(lines.Next(), "scenes ");
    if (!program || !Printable(*program) || program->find(' ') != std::string_view::npos ||
        !project || !scenes) {
        return std::nullopt;
    }
    const auto projectDigest = Digest(*project);
    const auto sceneCount = Number(*scenes);
    if (!projectDigest || !sceneCount || *sceneCount > Project::kMaxScenes) {
        return std::nullopt;
    }
    record.program = std::string(*program);
    record.project = *projectDigest;
    record.scenes = *sceneCount;
    size_t inputs = 0;
    while (!lines.AtEnd()) {
        const auto scene = After(lines.Next(), "scene ");
        std::string_view rest;
        const auto index = scene ? Number(*scene, &rest) : std::nullopt;
        const auto count =
            index && rest.starts_with(' ') ? Number(rest.substr(1)) : std::optional<size_t>();
        // For "scene 2 3" the index is 2, the rest " 3" and the count 3. Indexes must strictly
        // rise, which also rules out a scene listed twice. The sum is bounded before any input is
        // read, so a huge count is refused at once.
        if (!count || *index >= record.scenes ||
            (!record.inputs.empty() && *index <= record.inputs.rbegin()->first) ||
            (inputs += *count) > kMaxInputs) {
            return std::nullopt;
        }
        // Creates the entry even for a count of 0, so a scene with no inputs is still in the
        // record.
        std::vector<NotedRead>& list = record.inputs[*index];
        // Takes exactly the promised number of lines; a surplus input line is then read as a scene
        // header and refused.
        for (size_t i = 0; i < *count; ++i) {
            const auto line = lines.Next();
            auto input = line ? Input(*line) : std::nullopt;
            if (!input) {
                return std::nullopt;
            }
            list.push_back(std::move(*input));
        }
    }
    return record;
}

} // namespace Engine
