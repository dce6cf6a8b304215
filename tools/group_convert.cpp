// groupconv's conversion of GROUPS.DAT into GROUPS.NEW.

#include "tools/group_convert.h"

#include <bit>
#include <cstring>
#include <vector>

#include "common/little_endian.h"
#include "common/record_file.h"
#include "common/safe_file.h"
#include "console/console.h"

namespace {

constexpr std::string_view kOpeningTexts[] = {
    "",
    "",
    "  Please wait, converting old GROUP.DAT to new GROUP.DAT",
    "  This may take a while depending on the speed of your ",
    "  Computer..  Please make sure no one is playing Wirekins",
    "  at this moment, for this may disturb game play.",
    "",
};

constexpr std::string_view kClosingTexts[] = {
    "",
    "  You must now copy the file GROUPS.NEW to GROUPS.DAT for the",
    "  update to be complete.",
    "",
};

}  // namespace

// The old record's bytes move as one block copy: a copy through the spans'
// iterators compiles to a byte loop that took most of the run.
void group_convert_record(OldGroupRecord old_record, GroupRecord new_record) {
    std::memcpy(new_record.data(), old_record.data(), old_record.size());
    const float value = std::bit_cast<float>(le32(old_record.subspan<kGroupRealOffset, 4>()));
    if (!(value >= 0.0f)) put_le32(new_record.subspan<kGroupRealOffset, 4>(), 0);
    new_record[kOldGroupRecordSize] = 0;
}

// Each block of old records that one read brings in is converted into one
// buffer and handed to the new file in one write. Between blocks a Break or
// termination signal that has come ends the program by it: the temporary
// goes, the old GROUPS.NEW stays, and commit would refuse as well.
void group_convert_file(std::string_view old_name, std::string_view new_name) {
    SafeFileWriter out;
    out.begin(new_name);
    RecordFile in;
    in.open(old_name, kOldGroupRecordSize, RecordFile::Mode::kReadWrite);
    std::vector<std::uint8_t> converted;
    for (auto run = in.read_run(); !run.empty(); run = in.read_run()) {
        con_act_on_signals();
        const std::size_t n = run.size() / kOldGroupRecordSize;
        converted.resize(n * kGroupRecordSize);
        const std::span<std::uint8_t> out_run(converted);
        for (std::size_t k = 0; k < n; ++k) {
            group_convert_record(run.subspan(k * kOldGroupRecordSize).first<kOldGroupRecordSize>(),
                                 out_run.subspan(k * kGroupRecordSize).first<kGroupRecordSize>());
        }
        out.write({reinterpret_cast<const char*>(converted.data()), converted.size()});
    }
    in.close();
    out.commit();
}

int groupconv_run() {
    con_clear_window();
    for (const std::string_view text : kOpeningTexts) con_write_line(text);
    group_convert_file(kGroupOldFileName, kGroupNewFileName);
    for (const std::string_view text : kClosingTexts) con_write_line(text);
    return 0;
}
