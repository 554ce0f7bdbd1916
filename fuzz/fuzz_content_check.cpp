// The content check's records, from a file's bytes: a record lets a scene go unloaded only
// when it is this program's record of this project.json, names the scene's own file among
// the files it read, and every file it names for the scene holds now what it says (or,
// packed with its content, is this program's record of the scene at all), so broken content is
// never let through by one, whatever it holds; good content passes whatever the record holds, and
// leaves this program's record of it in the data folder. A record taken reads back from its own
// text unchanged.
#include "engine/host/BuildListCheck.h"
#include "engine/host/CheckRecord.h"
#include "engine/host/ProgramIdentity.h"
#include "engine/scene/BytesDigest.h"
#include "engine/scene/RegularFile.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <string>

namespace {

struct Content {
    std::filesystem::path folder;
    Engine::CheckRecord record; // what this program records of it, had it passed
};

Content Make(const std::filesystem::path& dir, const char* scene) {
    const std::string project = R"({"scenes": ["scenes/A.json"]})";
    Fuzz::WriteFile(dir / "content/project.json", project);
    Fuzz::WriteFile(dir / "content/scenes/A.json", scene);
    // Read by no scene: a record may name it for A, and must not be taken for that.
    Fuzz::WriteFile(dir / "content/prefabs/P.json", R"({"name": "Part"})");
    const auto program = Engine::ProgramIdentity();
    if (!program) {
        Fuzz::Broken("the fuzzer cannot tell its program", "no build id: link with --build-id");
    }
    Content content{dir / "content", {}};
    content.record.program = *program;
    content.record.project = Engine::BytesDigest::Of(project);
    content.record.scenes = 1;
    content.record.inputs[0] = {
        {"scenes/A.json", Engine::NotedRead::Kind::Read, Engine::BytesDigest::Of(scene)}};
    return content;
}

// Whether `record` vouches for the content's one scene as it now stands.
bool Vouches(const std::optional<Engine::CheckRecord>& record, const Content& content,
             bool sealed) {
    if (!record || record->program != content.record.program ||
        record->project != content.record.project || record->scenes != 1) {
        return false;
    }
    const auto scene = record->inputs.find(0);
    // The scene's own file is among what its load read, in any record a check made of it.
    if (scene == record->inputs.end() ||
        std::none_of(scene->second.begin(), scene->second.end(), [](const auto& input) {
            return input.kind == Engine::NotedRead::Kind::Read && input.path == "scenes/A.json";
        })) {
        return false;
    }
    for (const Engine::NotedRead& input :
         sealed ? std::vector<Engine::NotedRead>{} : scene->second) {
        const Engine::FileRead now = Engine::ReadRegularFile(content.folder / input.path, 1 << 20);
        const bool same = input.kind == Engine::NotedRead::Kind::Missing
                              ? now.status == Engine::FileRead::Status::Missing
                              : now.status == Engine::FileRead::Status::Ok &&
                                    Engine::BytesDigest::Of(now.text) == input.digest;
        if (!same) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path dir = Fuzz::Scratch("content_check");
    static const Content broken =
        Make(dir / "broken", R"({"objects": [{"name": "Thing", "layer": "Nowhere"}]})");
    static const Content good = Make(dir / "good", R"({"objects": [{"name": "Thing"}]})");
    if (size == 0) {
        return 0;
    }
    // The first byte: which content, which record the bytes are, and whether it is sealed.
    const unsigned mode = data[0];
    const Content& content = (mode & 1) != 0 ? good : broken;
    std::string bytes(Fuzz::Text(data + 1, size - 1));
    std::optional<Engine::CheckRecord> parsed = Engine::ParseCheckRecord(bytes);
    if (parsed && Engine::FormatCheckRecord(*parsed) != bytes) {
        Fuzz::Broken("a record read is not the text it was read from",
                     Engine::FormatCheckRecord(*parsed));
    }
    // A program's identity and a digest are out of the fuzzer's reach: with bit 8 the record
    // is made this program's of this project.json, and with bit 16 too each file it names as
    // read is given the digest it has now, so that the lists of files a record vouches for a
    // scene with are explored, not only records that are never taken.
    if (parsed && (mode & 8) != 0) {
        parsed->program = content.record.program;
        parsed->project = content.record.project;
        for (auto& [scene, inputs] : parsed->inputs) {
            for (Engine::NotedRead& input : inputs) {
                if ((mode & 16) == 0 || input.kind != Engine::NotedRead::Kind::Read) {
                    continue;
                }
                const Engine::FileRead now =
                    Engine::ReadRegularFile(content.folder / input.path, 1 << 20);
                if (now.status == Engine::FileRead::Status::Ok) {
                    input.digest = Engine::BytesDigest::Of(now.text);
                }
            }
        }
        bytes = Engine::FormatCheckRecord(*parsed);
    }
    Engine::CheckRecords records;
    records.kept = dir / "data/content-check";
    std::error_code ec;
    std::filesystem::remove(records.kept, ec);
    std::filesystem::remove(content.folder.parent_path() / "content.check", ec);
    if ((mode & 2) != 0) {
        records.shipped = Engine::ShippedRecord(content.folder);
        Fuzz::WriteFile(records.shipped, bytes);
    } else {
        Fuzz::WriteFile(records.kept, bytes);
    }
    records.sealed = (mode & 4) != 0 && (mode & 2) != 0;

    std::vector<Engine::ContentError> errors;
    try {
        // In this process, where the fuzzer sees what the loads reach (a child's would be
        // lost to it).
        errors = Engine::CheckBuildList(Engine::Project::Load(content.folder), records, 1).errors;
    } catch (const Engine::ContentException& e) {
        Fuzz::Broken("the check threw", e.Error().Describe());
    }
    const bool taken = Vouches(parsed, content, records.sealed);
    if (&content == &broken) {
        if (errors.empty() && !taken) {
            Fuzz::Broken("broken content passed on a record that does not vouch for it", bytes);
        }
        if (!errors.empty() && errors[0].reason.find("unknown layer") == std::string::npos) {
            Fuzz::Broken("the record changed the check's verdict", errors[0].Describe());
        }
        return 0;
    }
    if (!errors.empty()) {
        Fuzz::Broken("good content failed the check", errors[0].Describe());
    }
    // A record not taken means the scene is loaded, which leaves the true record in the data
    // folder.
    const std::string kept = std::filesystem::exists(records.kept) ? Fuzz::ReadFile(records.kept)
                                                                   : std::string("(none)");
    if (!taken && kept != Engine::FormatCheckRecord(content.record)) {
        Fuzz::Broken("a check that loaded the scene and passed left another record", kept);
    }
    return 0;
}
