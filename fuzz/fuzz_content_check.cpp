// The content check's records, from a file's bytes: a record is taken only when it is this
// program's record of this very content (or, packed with its content, this program's
// record of a digest), so broken content is never let through by one, whatever it holds;
// good content passes whatever the record holds, and leaves this program's record of it in
// the data folder.
#include "engine/host/BuildListCheck.h"
#include "engine/host/ContentDigest.h"
#include "engine/host/ProgramIdentity.h"
#include "fuzz/FuzzSupport.h"

#include <string>

namespace {

struct Content {
    std::filesystem::path folder;
    std::string record; // what this program records of it
};

Content Make(const std::filesystem::path& dir, const char* scene) {
    Fuzz::WriteFile(dir / "content/project.json", R"({"scenes": ["scenes/A.json"]})");
    Fuzz::WriteFile(dir / "content/scenes/A.json", scene);
    const auto program = Engine::ProgramIdentity();
    const auto digest = Engine::ContentDigest(dir / "content");
    if (!program || !digest) {
        Fuzz::Broken("the fuzzer cannot tell its program or its content",
                     program ? "no digest" : "no build id: link with --build-id");
    }
    return {dir / "content",
            "runner content check\nprogram " + *program + "\ncontent " + *digest + "\n"};
}

bool SealedForm(const std::string& bytes, const std::string& record) {
    const std::string head = record.substr(0, record.size() - 17);
    if (bytes.size() != record.size() || !bytes.starts_with(head) || bytes.back() != '\n') {
        return false;
    }
    return bytes.find_first_not_of("0123456789abcdef", head.size()) == bytes.size() - 1;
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
    const std::string bytes(Fuzz::Text(data + 1, size - 1));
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
        errors = Engine::ValidateBuildList(Engine::Project::Load(content.folder), records);
    } catch (const Engine::ContentException& e) {
        Fuzz::Broken("the check threw", e.Error().Describe());
    }
    const bool taken =
        bytes == content.record || (records.sealed && SealedForm(bytes, content.record));
    if (&content == &broken) {
        if (errors.empty() && !taken) {
            Fuzz::Broken("broken content passed on a record that is not its own", bytes);
        }
        if (!errors.empty() && errors[0].reason.find("unknown layer") == std::string::npos) {
            Fuzz::Broken("the record changed the check's verdict", errors[0].Describe());
        }
        return 0;
    }
    if (!errors.empty()) {
        Fuzz::Broken("good content failed the check", errors[0].Describe());
    }
    // A record not taken means the full check, which leaves the true one in the data folder.
    const std::string kept = std::filesystem::exists(records.kept) ? Fuzz::ReadFile(records.kept)
                                                                   : std::string("(none)");
    if (!taken && kept != content.record) {
        Fuzz::Broken("a full check that passed left another record", kept);
    }
    return 0;
}
