/*
 * Implements the byte layer over a table of handles, each an index valid both in records_ and in
 * files_, the two arrays new_handle grows together. Every operation starts from get, which rejects
 * bad indices and closed records. Reads and writes pass through start_transfer, which checks the
 * handle, the mode, the count and the seek in that order. Writes also use the statement counter
 * that statement_ended advances, so that a failing write can take back what its whole statement
 * added.
 */
#include "runtime/files/file_handles.h"

#include <cerrno>
#include <cstring>

namespace quendrel {
namespace {

int64_t os_failure(int error) {
    // EACCES and EPERM become kHandleDenied; every other operating-system error becomes
    // kHandleFailed.
    return error == EACCES || error == EPERM ? kHandleDenied : kHandleFailed;
}

}  // namespace

int32_t FileHandleTable::new_handle() {
    int32_t index;
    // Freed indices are reused last-closed first.
    if (!free_indices_.empty()) {
        index = free_indices_.back();
        free_indices_.pop_back();
    } else {
        index = int32_t(records_.size());
        // Both arrays grow together, so an index from here is valid in records_ and in files_.
        records_.emplace_back();
        files_.emplace_back();
    }
    // The record is reset and given the next serial, so a reused index carries a different serial
    // than before.
    records_[size_t(index)] = FileHandle{};
    records_[size_t(index)].serial = next_serial_++;
    records_[size_t(index)].in_use = true;
    return index;
}

FileHandle* FileHandleTable::get(int32_t handle) {
    // Negative indices, indices past the end and closed records all give null.
    if (handle < 0 || size_t(handle) >= records_.size()) return nullptr;
    FileHandle& record = records_[size_t(handle)];
    return record.in_use ? &record : nullptr;
}

FileHandle* FileHandleTable::usable(int32_t handle, int64_t& code) {
    FileHandle* record = get(handle);
    code = kHandleOk;
    if (!record) {
        code = kHandleNone;
    } else if (record->screen_device || !files_[size_t(handle)].is_open()) {
        code = kHandleNegative;  // nothing to read, write or measure
        record = nullptr;
    }
    return record;
}

FileHandle* FileHandleTable::start_transfer(int32_t handle, bool FileHandle::*allowed,
                                            int64_t position, int64_t count, int64_t& code) {
    FileHandle* record = get(handle);
    // The checks give the first failing code: no handle, wrong mode, then negative count. After
    // that, usable sets the code itself, and the seek runs only when a position other than −1 is
    // given.
    if (!record)
        code = kHandleNone;
    else if (!(record->*allowed))
        code = kHandleWrongMode;
    else if (count < 0)
        code = kHandleNegative;
    else if (usable(handle, code) && position != -1)
        code = handle_seek(handle, position);
    return code == kHandleOk ? record : nullptr;
}

int64_t FileHandleTable::handle_read(int32_t handle, int64_t position, void* buffer, int64_t count,
                                     int64_t* done) {
    if (done) *done = 0;
    int64_t code;
    FileHandle* record = start_transfer(handle, &FileHandle::can_read, position, count, code);
    if (!record) return code;
    size_t got = 0;
    int error = files_[size_t(handle)].read(buffer, size_t(count), got);
    // The position moves by the bytes actually read, even when the read then reports an error.
    record->position += int64_t(got);
    if (done) *done = int64_t(got);
    if (error != 0) return os_failure(error);
    if (int64_t(got) < count) {
        // A short read zero-fills the rest of the buffer, for example bytes 4 to 9 when 4 of 10
        // arrive. It also sets eof_hit and answers kHandleShortRead, which handle_error counts as
        // no error.
        std::memset(static_cast<uint8_t*>(buffer) + got, 0, size_t(count) - got);
        record->eof_hit = true;
        return kHandleShortRead;
    }
    record->eof_hit = false;
    return kHandleOk;
}

int64_t FileHandleTable::handle_write(int32_t handle, int64_t position, const void* buffer,
                                      int64_t count, int64_t* done) {
    if (done) *done = 0;
    int64_t code;
    FileHandle* record = start_transfer(handle, &FileHandle::can_write, position, count, code);
    if (!record) return code;
    OsFile& file = files_[size_t(handle)];
    const int64_t start = record->position;
    const int64_t size_before = file.size();
    // The mark is taken at the first write of each statement, and only once some statement has
    // ended; before that, the rollback covers this write alone.
    if (statement_ != 0 && record->marked_statement != statement_) {
        record->marked_statement = statement_;
        record->marked_size = size_before;
        record->marked_position = start;
        record->marked_column = record->print_column;
    }
    size_t put = 0;
    int error = file.write(buffer, size_t(count), put);
    // Success means the whole count was written without error.
    if (error == 0 && int64_t(put) == count) {
        record->position += int64_t(put);
        if (done) *done = int64_t(put);
        return kHandleOk;
    }
    // A failed write takes back what its statement added, so the file
    // never ends in half a line or half a record, nor in the first items of
    // a PRINT # whose last one failed: what they added is cut off again.
    // (Bytes they overwrote inside the old length stay written.)
    const bool whole_statement = statement_ != 0;
    const int64_t keep = whole_statement ? record->marked_size : size_before;
    const int64_t back_to = whole_statement ? record->marked_position : start;
    // Rolls back only when bytes were added or the statement had already moved the position. For
    // example, a statement starts at size 100, its first item writes 20 and the second fails after
    // 5; the file is cut back to 100, with the position and print column restored.
    if (put > 0 || back_to != start) {
        const int64_t now = file.size();
        if (keep >= 0 && now > keep) file.truncate(keep);
        file.seek(back_to);
        record->position = back_to;
        if (whole_statement) record->print_column = record->marked_column;
    }
    // An operating-system error gives its mapped code, while a write that stopped early without
    // one gives kHandleShortWrite.
    return error != 0 ? os_failure(error) : kHandleShortWrite;
}

int64_t FileHandleTable::handle_seek(int32_t handle, int64_t position) {
    int64_t code;
    FileHandle* record = usable(handle, code);
    if (!record) return code;
    // Negative positions are refused after the usable check, and a seek the file refuses is
    // reported as kHandleWrongMode.
    if (position < 0) return kHandleNegative;
    if (files_[size_t(handle)].seek(position) != 0) return kHandleWrongMode;
    record->position = position;
    return kHandleOk;
}

int64_t FileHandleTable::handle_position(int32_t handle) {
    FileHandle* record = get(handle);
    // No usable check here, so the position of a screen device or of a record without a file is
    // still returned.
    return record ? record->position : kHandleNone;
}

int64_t FileHandleTable::handle_length(int32_t handle) {
    int64_t code;
    if (!usable(handle, code)) return code;
    int64_t size = files_[size_t(handle)].size();
    // A negative size from the file is reported as kHandleFailed, so that callers can still tell a
    // length from a result code.
    return size < 0 ? kHandleFailed : size;
}

int64_t FileHandleTable::handle_close(int32_t handle) {
    FileHandle* record = get(handle);
    if (!record) return kHandleNone;
    files_[size_t(handle)].close();
    // The reset record drops its record_buffer; the closed operating-system file stays in files_
    // for the index's next use.
    records_[size_t(handle)] = FileHandle{};
    free_indices_.push_back(handle);
    return kHandleOk;
}

}  // namespace quendrel
