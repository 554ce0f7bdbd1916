// The content check's record reader: a start reads the record from the data folder and from
// beside the content, either of which anything may have written. Whatever it takes as a
// record, it reads back from the record's own text unchanged, and that text is the input
// (the format has one way to write each record, so nothing read is left out).
#include "engine/host/CheckRecord.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = Fuzz::Text(data, size);
    const auto record = Engine::ParseCheckRecord(text);
    if (!record) {
        return 0;
    }
    const std::string written = Engine::FormatCheckRecord(*record);
    if (written != text) {
        Fuzz::Broken("a record taken is not the text it was read from", written);
    }
    if (Engine::ParseCheckRecord(written) != record) {
        Fuzz::Broken("a record written does not read back the same", written);
    }
    return 0;
}
