/*
 * Opens, closes and locates the program's numbered files. file_open checks its arguments, then
 * plan_open turns the mode, access and lock clauses into an OpenPlan, and device_name_error
 * refuses port names. open_with_fallback then opens the operating-system file, and new_handle
 * together with link binds the file number to a handle. Finally, finish_open sets up the record
 * buffer, the append position and the input end mark. Statements return at once while an error is
 * pending and raise errors through fail, and check turns handle result codes into those errors.
 * close_number removes both the handle and the number, and every failure after link closes through
 * it.
 */
#include "runtime/files/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>

namespace quendrel {
namespace {

// Frees a temporary string argument when the operation leaves.
class Consume {
public:
    // A null descriptor is allowed and then nothing is freed.
    Consume(StringHeap& strings, StringDescriptor* d) : strings_(strings), d_(d) {}
    ~Consume() {
        if (d_) strings_.free_if_temporary(d_);
    }
    Consume(const Consume&) = delete;
    Consume& operator=(const Consume&) = delete;

private:
    StringHeap& strings_;
    StringDescriptor* d_;
};

// Only ASCII lower-case letters change; every other byte, including bytes above 127, stays as it
// is.
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

// A case-insensitive prefix test against a word given in upper case; for example, "scrn:x" starts
// with "SCRN".
bool starts_with_word(const std::string& name, const char* word) {
    size_t i = 0;
    for (; word[i]; ++i)
        if (i >= name.size() || upper(name[i]) != word[i]) return false;
    return true;
}

// "COM" followed by a digit starts a serial-port name: COMn: with n from 1
// to 255, then options. 0 when the name is a plain file name, −1 when it is
// a malformed port name, else the port number.
int32_t com_port(const std::string& name) {
    // Without a digit after COM the name counts as a plain file, so "COMMAND.TXT" gives 0.
    // "COM3:x" gives 3, while "COM0:", "COM256:" and "COM1" with no colon give −1.
    if (!starts_with_word(name, "COM") || name.size() < 4 || name[3] < '0' || name[3] > '9')
        return 0;
    int32_t port = 0;
    size_t i = 3;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
        port = port * 10 + (name[i] - '0');
        if (port > 255) return -1;
    }
    if (i >= name.size() || name[i] != ':' || port < 1) return -1;
    return port;
}

}  // namespace

// Maps an operating-system error, or OsFile's sharing-violation code, to the runtime error for an
// OPEN that failed; errors not listed become FileNotFound.
ErrorCode FileSystem::open_error(int os_error, const std::string& path) const {
    switch (os_error) {
        case OsFile::kSharingViolation:
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
        case EISDIR:
        case EAGAIN: return ErrorCode::PermissionDenied;
        case ENOTDIR: return ErrorCode::PathNotFound;
        case ENXIO:
        case ENODEV: return ErrorCode::DeviceUnavailable;
        case ENOENT: {
            // The file or its folder: a missing folder is "Path not found".
            size_t slash = path.find_last_of('/');
            if (slash == std::string::npos) return ErrorCode::FileNotFound;
            std::string folder = slash == 0 ? "/" : path.substr(0, slash);
            struct stat info {};
            if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
                return ErrorCode::PathNotFound;
            return ErrorCode::FileNotFound;
        }
        default: return ErrorCode::FileNotFound;
    }
}

// How an OPEN's mode, access and lock clauses open the file.
struct FileSystem::OpenPlan {
    int32_t mode = 0;
    bool read = false, write = false;
    bool fallback = false;  // try read only, then write only, before giving up
    bool lock_read = false, lock_write = false;
    uint8_t stored_mode = 0;
};

void FileSystem::file_open(StringDescriptor* name, int32_t mode, int32_t access, int32_t lock,
                           int32_t file_number, int64_t record_length, bool length_given) {
    if (errors_.pending()) return;
    Consume consume(strings_, name);
    // A record length of −1 means the default, while 0 or anything below −1 is refused.
    if (length_given && (record_length == 0 || record_length < -1))
        return fail(ErrorCode::IllegalFunctionCall);
    if (file_number < 1) return fail(ErrorCode::BadFileNameOrNumber);
    // A number already linked raises FileAlreadyOpen before any file is touched.
    if (numbers_.lookup(file_number) != -1) return fail(ErrorCode::FileAlreadyOpen);
    OpenPlan plan;
    if (!plan_open(mode, access, lock, plan)) return fail(ErrorCode::IllegalFunctionCall);

    std::string path(reinterpret_cast<const char*>(name->text), size_t(name->length));
    // A name starting with "SCRN:" makes a screen-device handle with no operating-system file
    // behind it.
    if (path.size() >= 5 && starts_with_word(path, "SCRN") && path[4] == ':') {
        link(file_number, handles_.new_handle(), plan)->screen_device = true;
        return;
    }
    if (const ErrorCode refused = device_name_error(path); refused != ErrorCode::None)
        return fail(refused);

    OsFile file;
    if (int error = open_with_fallback(file, path, plan); error != 0) {
        // The run ends while a pipe waits for its other end: stop here, as
        // the statement's checkpoint would.
        if (errors_.run().stop_threads.load()) errors_.halt_program_thread();
        return fail(open_error(error, path));
    }
    int64_t size = file.size();
    // OUTPUT empties an existing file. When the plan has no write access, as with ACCESS READ, the
    // file is truncated by its path instead of through the handle.
    if (plan.mode == kOpenOutput && size != 0) {
        // The lock rules have been checked by now, so truncating cannot
        // destroy a file someone else keeps from writers.
        int truncated =
            plan.write ? file.truncate() : (::truncate(path.c_str(), 0) == 0 ? 0 : errno);
        if (truncated != 0) return fail(open_error(truncated, path));
        size = 0;
    }

    int32_t handle = handles_.new_handle();
    // The open file is moved into the table's parallel array at the new index.
    handles_.os_file(handle) = static_cast<OsFile&&>(file);
    FileHandle* record = link(file_number, handle, plan);
    const int64_t length =
        length_given && record_length != -1 ? record_length : kDefaultRecordLength;
    finish_open(handle, *record, plan, size, length);
}

bool FileSystem::plan_open(int32_t mode, int32_t access, int32_t lock, OpenPlan& plan) {
    // Mode 0 means random; any mode, access or lock outside its range makes file_open raise
    // IllegalFunctionCall.
    if (mode == 0) mode = kOpenRandom;
    if (mode < kOpenRandom || mode > kOpenAppend || access < kAccessNone || access > kAccessWrite ||
        lock < kLockNone || lock > kLockWrite)
        return false;
    plan.mode = mode;
    plan.read = mode == kOpenRandom || mode == kOpenBinary || mode == kOpenInput;
    plan.write = mode != kOpenInput;
    // Only random and binary files without an ACCESS clause may fall back to a single direction.
    plan.fallback = (mode == kOpenRandom || mode == kOpenBinary) && access == kAccessNone;
    if (access != kAccessNone) {
        plan.read = access != kAccessWrite;
        plan.write = access != kAccessRead;
    }
    plan.lock_read = lock == kLockReadWrite || lock == kLockRead;
    plan.lock_write = lock == kLockReadWrite || lock == kLockWrite;
    // Append files are stored as output files.
    plan.stored_mode = uint8_t(mode == kOpenAppend ? kModeOutput : mode);
    return true;
}

ErrorCode FileSystem::device_name_error(const std::string& path) {
    int32_t port = com_port(path);
    if (port < 0) return ErrorCode::BadFileName;
    if (port > 0) return ErrorCode::DeviceUnavailable;  // no serial ports here
    // The operating system would stop at a zero byte and open another file.
    if (path.find('\0') != std::string::npos) return ErrorCode::BadFileName;
    return ErrorCode::None;
}

bool FileSystem::wait_for_partner() {
    Platform& platform = errors_.platform();
    const RunState& run = errors_.run();
    // The doorbell count is read before the stop flag is tested, so a ring that comes after the
    // test still ends the wait.
    const uint32_t seen = platform.doorbell_count();
    if (run.stop_threads.load()) return false;
    platform.wait_doorbell(seen, 10);
    return !run.stop_threads.load();
}

// Runs every open with wait_for_partner as the partner wait, so a wait for a pipe's other end ends
// when the run stops.
int FileSystem::open_with_fallback(OsFile& file, const std::string& path, OpenPlan& plan) {
    const OsFile::PartnerWait wait = [this] { return wait_for_partner(); };
    OsFile::Request request;
    request.read = plan.read;
    request.write = plan.write;
    request.create = plan.mode != kOpenInput;
    request.lock_read = plan.lock_read;
    request.lock_write = plan.lock_write;
    int error = file.open(path, request, wait);
    // EINTR is returned without trying the fallback, the same as any error when the plan allows no
    // fallback.
    if (error == 0 || !plan.fallback || error == EINTR) return error;
    // Tries read-only and then write-only, and narrows the plan to whichever opens, so that the
    // record's can_read and can_write match. If both fail, the first error is returned.
    request.write = false;
    if (file.open(path, request, wait) == 0) {
        plan.write = false;
        return 0;
    }
    request.read = false;
    request.write = true;
    if (file.open(path, request, wait) == 0) {
        plan.read = false;
        return 0;
    }
    return error;
}

// Copies the plan into the record, starts at position 0 and column 1, and binds the file number to
// the handle.
FileHandle* FileSystem::link(int32_t file_number, int32_t handle, const OpenPlan& plan) {
    FileHandle* record = handles_.get(handle);
    record->can_read = plan.read;
    record->can_write = plan.write;
    record->lock_read = plan.lock_read;
    record->lock_write = plan.lock_write;
    record->file_number = file_number;
    record->mode = plan.stored_mode;
    record->position = 0;
    record->print_column = 1;
    numbers_.link(file_number, handle);
    return record;
}

void FileSystem::finish_open(int32_t handle, FileHandle& record, const OpenPlan& plan, int64_t size,
                             int64_t record_length) {
    const int32_t file_number = record.file_number;
    // Only random files get a record length and buffer.
    if (plan.stored_mode == kModeRandom) {
        record.record_length = record_length;
        // At least 8 bytes so the longest length prefix can always be read.
        uint64_t bytes = uint64_t(record_length < 8 ? 8 : record_length);
        record.record_buffer.reset(new (std::nothrow) uint8_t[bytes]);
        if (!record.record_buffer) {
            // close_number releases the handle and the number, so a failed OPEN leaves the number
            // free.
            close_number(file_number);
            return fail(ErrorCode::OutOfMemory);
        }
    }
    // Append files start at their end; if that seek fails, check raises the error and the file is
    // closed.
    if (plan.mode == kOpenAppend && size > 0 && !check(handles_.handle_seek(handle, size))) {
        close_number(file_number);
        return;
    }
    // An input file with content has its first byte read and the position put back at 0.
    if (plan.mode == kOpenInput && size > 0 && plan.read) {
        // A Ctrl+Z first byte makes the file count as empty.
        uint8_t first = 0;
        int64_t code = handles_.handle_read(handle, 0, &first, 1);
        if (code != kHandleOk && code != kHandleShortRead) {
            close_number(file_number);
            return fail(code == kHandleDenied ? ErrorCode::PermissionDenied
                                              : ErrorCode::PathFileAccessError);
        }
        // The mark is set only when that byte was actually read and is 26.
        bool mark = code == kHandleOk && first == 26;
        if (!check(handles_.handle_seek(handle, 0))) {
            close_number(file_number);
            return;
        }
        record.eof_hit = mark;
    }
}

void FileSystem::file_open_short(StringDescriptor* mode_letter, int32_t file_number,
                                 StringDescriptor* name, int64_t record_length, bool length_given) {
    if (errors_.pending()) return;
    int32_t mode = 0;
    // Only the first letter counts, in either case; an empty or unknown letter raises BadFileMode.
    if (mode_letter->length > 0) {
        switch (upper(char(mode_letter->text[0]))) {
            case 'R': mode = kOpenRandom; break;
            case 'B': mode = kOpenBinary; break;
            case 'I': mode = kOpenInput; break;
            case 'O': mode = kOpenOutput; break;
            case 'A': mode = kOpenAppend; break;
            default: break;
        }
    }
    // The mode string is freed at once. The name is freed here on failure and otherwise by
    // file_open.
    strings_.free_if_temporary(mode_letter);
    if (mode == 0) {
        strings_.free_if_temporary(name);
        return fail(ErrorCode::BadFileMode);
    }
    file_open(name, mode, kAccessNone, kLockNone, file_number, record_length, length_given);
}

// A number that is not open is ignored without an error.
void FileSystem::close_number(int32_t file_number) {
    int32_t handle = numbers_.lookup(file_number);
    if (handle < 0) return;
    handles_.handle_close(handle);
    numbers_.unlink(file_number);
}

void FileSystem::file_close(int32_t file_number, bool given) {
    if (errors_.pending()) return;
    // CLOSE without a number closes every open file.
    if (!given) return close_all();
    close_number(file_number);
}

void FileSystem::close_all() {
    // Network connections would close first; this runtime has none.
    for (int32_t number : numbers_.numbers_in_use()) close_number(number);
}

int32_t FileSystem::free_file_number() {
    if (errors_.pending()) return 0;
    return numbers_.lowest_free();
}

int32_t FileSystem::open_handle(int32_t file_number) {
    int32_t handle = numbers_.lookup(file_number);
    // Raises BadFileNameOrNumber and still returns the −1 for callers to test.
    if (handle < 0) fail(ErrorCode::BadFileNameOrNumber);
    return handle;
}

// Success and short reads count as no error.
bool FileSystem::check(int64_t code) {
    const ErrorCode error = handle_error(code);
    if (error == ErrorCode::None) return true;
    fail(error);
    return false;
}

FileHandle* FileSystem::open_record(int32_t file_number, int32_t& handle) {
    if (errors_.pending()) return nullptr;
    handle = open_handle(file_number);
    return handle < 0 ? nullptr : handles_.get(handle);
}

FileHandle* FileSystem::open_file_record(int32_t file_number, int32_t& handle) {
    FileHandle* record = open_record(file_number, handle);
    // Statements that need a real file raise IllegalFunctionCall for a screen device.
    if (record && record->screen_device) {
        fail(ErrorCode::IllegalFunctionCall);
        return nullptr;
    }
    return record;
}

// A negative length is a result code, which check turns into the error.
bool FileSystem::measure(int32_t handle, int64_t& length) {
    length = handles_.handle_length(handle);
    if (length >= 0) return true;
    check(length);
    return false;
}

int64_t FileSystem::file_length(int32_t file_number) {
    int32_t handle;
    int64_t length;
    // A screen device passes open_record here, and handle_length then reports it as
    // IllegalFunctionCall.
    if (!open_record(file_number, handle) || !measure(handle, length)) return 0;
    return length;
}

int32_t FileSystem::file_at_end(int32_t file_number) {
    int32_t handle;
    FileHandle* record = open_file_record(file_number, handle);
    if (!record) return 0;
    // eof_hit comes from a short read or from a leading Ctrl+Z in an input file.
    if (record->eof_hit) return -1;
    // Input files are also at their end once the position reaches the length.
    if (record->mode == kModeInput) {
        int64_t length;
        if (!measure(handle, length)) return 0;
        if (record->position >= length) return -1;
    }
    return 0;
}

void FileSystem::file_seek(int32_t file_number, int64_t position) {
    int32_t handle;
    FileHandle* record = open_record(file_number, handle);
    if (!record) return;
    // Positions are 1-based. In random files they count records, so record 5 with length 128 seeks
    // to 512, and in binary files they count bytes.
    if (position < 1) return fail(ErrorCode::BadRecordNumber);
    int64_t offset = position - 1;
    if (record->mode == kModeRandom &&
        __builtin_mul_overflow(position - 1, record->record_length, &offset))
        return fail(ErrorCode::BadRecordNumber);
    check(handles_.handle_seek(handle, offset));
}

int64_t FileSystem::file_position(int32_t file_number) {
    int32_t handle;
    FileHandle* record = open_record(file_number, handle);
    if (!record || record->screen_device) return 0;
    // Random files report the 1-based record holding the position, for example position 384 with
    // length 128 gives 4; other files report the 1-based byte.
    if (record->mode == kModeRandom) return record->position / record->record_length + 1;
    return record->position + 1;
}

int64_t FileSystem::file_location(int32_t file_number) {
    int32_t handle;
    const FileHandle* record = open_file_record(file_number, handle);
    if (!record) return 0;
    switch (record->mode) {
        case kModeRandom: return record->position / record->record_length + 1;
        case kModeBinary: return record->position;
        // Binary files report the 0-based position itself. Other files count 128-byte blocks
        // through (position − 1) / 128 + 1, so position 0 gives 1 and position 256 gives 2.
        default: return (record->position - 1) / 128 + 1;
    }
}

}  // namespace quendrel
