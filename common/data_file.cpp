// Data files read by DOS name: whole or chunk by chunk.

#include "common/data_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "common/dos_error.h"
#include "common/dos_path.h"
#include "common/eintr_retry.h"
#include "common/regular_file.h"

bool DataReader::open(std::string_view dos_name, Mode mode) {
    fd_.reset();
    error_ = 0;
    const DosResolved where = dos_resolve(dos_name);
    if (where.error != 0) {
        error_ = where.error;
        return false;
    }
    fd_ = open_regular_file(where.host, mode == Mode::kRead ? O_RDONLY : O_RDWR, error_);
    return fd_.valid();
}

long DataReader::read(std::span<char> buf) {
    if (!fd_.valid()) return -1;
    return static_cast<long>(
        retry_eintr([&] { return ::read(fd_.get(), buf.data(), buf.size()); }));
}

UniqueFd dos_open_append(std::string_view dos_name, int& host_error) {
    const DosResolved where = dos_resolve(dos_name, true);
    host_error = ENOENT;
    if (where.error != 0) return {};
    UniqueFd fd(retry_eintr([&] {
        return ::open(where.host.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    }));
    host_error = fd.valid() ? 0 : errno;
    return fd;
}

std::string dos_read_whole_file(std::string_view dos_name, DataReader::Mode mode) {
    DataReader reader;
    if (!reader.open(dos_name, mode)) runtime_error(reader.error(), dos_name, "open");
    std::string bytes;
    std::array<char, 65536> chunk{};
    for (;;) {
        const long n = reader.read(chunk);
        if (n < 0) runtime_error(kDosDiskRead, dos_name, "read");
        if (n == 0) return bytes;
        bytes.append(chunk.data(), static_cast<std::size_t>(n));
    }
}
