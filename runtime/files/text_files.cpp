/*
 * Carries out the text-file statements on top of the handle table. Every text read goes through
 * read_text_byte, which turns a short read into kEnd and a Ctrl+Z byte into kEnd while leaving the
 * position in front of it. The field readers build on it with skip_blanks, the field-end skippers
 * and step_back, which seeks one byte back to put a byte back. Each public statement first returns
 * when an error is already pending, and raises its own errors on the shared error channel. Results
 * become strings through make_string, and PRINT # keeps the handle's print_column in step with
 * what it writes.
 */
#include "runtime/files/text_files.h"

#include <cstring>
#include <vector>

#include "runtime/files/number_field.h"

namespace quendrel {
namespace {

constexpr int kCr = 13;
constexpr int kLf = 10;
constexpr int kCtrlZ = 26;

bool is_line_end(int c) { return c == kCr || c == kLf; }

}  // namespace

// Reads one byte at the current position (offset -1). A short read of that byte is the physical
// end of the file. A failed check has already raised its error, so callers only need to stop on
// kError.
int TextFiles::read_text_byte(int32_t handle) {
    uint8_t byte = 0;
    int64_t code = handles_.handle_read(handle, -1, &byte, 1);
    if (code == kHandleShortRead) return kEnd;
    if (!files_.check(code)) return kError;
    if (byte == kCtrlZ) {
        // Stay in front of the mark so the next read meets it again.
        if (!step_back(handle)) return kError;
        handles_.get(handle)->eof_hit = true;
        return kEnd;
    }
    return byte;
}

// Puts the last byte read back by seeking to one before the current position; false when the seek
// fails, with the error already raised by check.
bool TextFiles::step_back(int32_t handle) {
    return files_.check(handles_.handle_seek(handle, handles_.handle_position(handle) - 1));
}

// Consumes the second byte only when it completes a CR LF or LF CR pair. CR CR and LF LF count as
// two line ends, so the second byte is put back. At the end or on an error nothing is put back.
void TextFiles::skip_line_end(int32_t handle, int byte) {
    int next = read_text_byte(handle);
    if (next < 0) return;
    if ((byte == kCr && next == kLf) || (byte == kLf && next == kCr)) return;
    step_back(handle);
}

// The byte that stopped the number decides what happens: a comma or the end already closes the
// field, and a CR or LF has its pair partner consumed.
void TextFiles::skip_field_end(int32_t handle, int byte) {
    for (;;) {
        if (byte < 0 || byte == ',') return;
        if (is_line_end(byte)) return skip_line_end(handle, byte);
        // After a blank, every following blank, comma, CR and LF is consumed up to the first other
        // byte, which is put back; so 12 , ,\r\n34 leaves the position in front of the 3.
        if (byte == ' ') {
            for (;;) {
                int next = read_text_byte(handle);
                if (next < 0) return;
                if (next != ' ' && next != ',' && !is_line_end(next)) {
                    step_back(handle);
                    return;
                }
            }
        }
        // Anything else is skipped up to the next delimiter, which then
        // ends the field by its own rule.
        byte = read_text_byte(handle);
    }
}

// Unlike skip_field_end, blanks get no rule of their own: everything up to a comma or line end is
// dropped, which discards any text after a closing quote.
void TextFiles::skip_string_field_end(int32_t handle, int byte) {
    for (;;) {
        if (byte < 0 || byte == ',') return;
        if (is_line_end(byte)) return skip_line_end(handle, byte);
        byte = read_text_byte(handle);
    }
}

// A length above INT32_MAX is refused with OutOfStringSpace before string_new, which takes a
// 32-bit length. A null result or an error raised by string_new also yields null, and callers then
// fall back to the empty result.
StringDescriptor* TextFiles::make_string(const std::string& bytes) {
    if (bytes.size() > size_t(INT32_MAX)) {
        errors_.raise_error(ErrorCode::OutOfStringSpace);
        return nullptr;
    }
    StringDescriptor* value = strings_.string_new(uint32_t(bytes.size()), true);
    if (!value || errors_.pending()) return nullptr;
    if (!bytes.empty()) std::memcpy(value->text, bytes.data(), bytes.size());
    return value;
}

StringDescriptor* TextFiles::empty_result() { return strings_.string_new(0, true); }

// Leaves the variable unchanged when the string could not be made.
void TextFiles::assign(StringDescriptor* variable, const std::string& bytes) {
    StringDescriptor* value = make_string(bytes);
    if (value) strings_.string_assign(variable, value);
}

// A screen device takes the text as it is. Otherwise the handle must be open for OUTPUT and
// writable. Every path past the pending-error check ends by freeing the text if it is a temporary.
void TextFiles::file_print_text(int32_t file_number, StringDescriptor* text, bool trailing_space,
                                bool zone, bool line_end) {
    if (errors_.pending()) return;
    int32_t handle = files_.open_handle(file_number);
    if (handle >= 0) {
        FileHandle* file = handles_.get(handle);
        if (file->screen_device) {
            screen_.print(text, line_end);
        } else if (file->mode != kModeOutput) {
            errors_.raise_error(ErrorCode::BadFileMode);
        } else if (!file->can_write) {
            errors_.raise_error(ErrorCode::PathFileAccessError);
        } else {
            std::string out(reinterpret_cast<const char*>(text->text), size_t(text->length));
            int64_t column = file->print_column;
            // Counts columns the way the text would move the cursor: CR returns to column 1, LF
            // leaves the column alone, and any other byte advances it by one.
            for (char c : out) {
                if (c == kCr)
                    column = 1;
                else if (c != kLf)
                    ++column;
            }
            if (trailing_space) {
                out += ' ';
                ++column;
            }
            // The do-while always pads at least one space. From column 10 it adds 5 spaces to
            // reach 15, but from column 15 it adds 14 to reach 29.
            if (zone) {
                // The next item starts at column 1, 15, 29, ...
                do {
                    out += ' ';
                    ++column;
                } while ((column - 1) % 14 != 0);
            }
            if (line_end) {
                out += "\r\n";
                column = 1;
            }
            // print_column moves only when the write succeeds, so a failed write leaves it at the
            // old column.
            if (files_.check(handles_.handle_write(handle, -1, out.data(), int64_t(out.size()))))
                file->print_column = column;
        }
    }
    strings_.free_if_temporary(text);
}

// Mode is checked before access, so a handle not opened for INPUT reports BadFileMode even when it
// is also unreadable.
int32_t TextFiles::readable_input(int32_t file_number) {
    int32_t handle = files_.open_handle(file_number);
    if (handle < 0) return -1;
    FileHandle* file = handles_.get(handle);
    if (file->mode != kModeInput) {
        errors_.raise_error(ErrorCode::BadFileMode);
        return -1;
    }
    if (!file->can_read) {
        errors_.raise_error(ErrorCode::PathFileAccessError);
        return -1;
    }
    return handle;
}

int TextFiles::skip_blanks(int32_t handle, bool tabs_too) {
    int c;
    do {
        c = read_text_byte(handle);
    } while (c == ' ' || (tabs_too && c == '\t'));
    return c;
}

// Both tabs and spaces before the field are skipped. At the end of the file the variable still
// becomes empty before InputPastEndOfFile is raised.
void TextFiles::file_input_string(int32_t file_number, StringDescriptor* variable) {
    if (errors_.pending()) return;
    int32_t handle = readable_input(file_number);
    if (handle < 0) return;
    int c = skip_blanks(handle, true);
    if (c == kError) return;
    if (c == kEnd) {
        assign(variable, std::string());
        return errors_.raise_error(ErrorCode::InputPastEndOfFile);
    }
    std::string field;
    // A quoted field runs to the closing quote or the end, and may hold commas and line ends. The
    // byte after the quote is read so skip_string_field_end can drop the rest: "a,b"x,y gives a,b
    // and leaves the position at y.
    if (c == '"') {
        for (;;) {
            c = read_text_byte(handle);
            if (c == kError) return;
            if (c == kEnd || c == '"') break;
            field += char(c);
        }
        if (c == '"') c = read_text_byte(handle);
    } else {
        // An unquoted field stops at a comma or line end and loses its trailing blanks and tabs,
        // so '  ab c  ,' gives 'ab c'.
        while (c >= 0 && c != ',' && !is_line_end(c)) {
            field += char(c);
            c = read_text_byte(handle);
        }
        while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.pop_back();
    }
    if (c == kError) return;
    skip_string_field_end(handle, c);
    if (errors_.pending()) return;
    assign(variable, field);
}

// Only spaces are skipped before a number. NumberFieldReader takes bytes while feed accepts them,
// and the byte it refuses goes to skip_field_end before the value is stored. The position has
// therefore moved past the field even when storing fails.
void TextFiles::file_input_number(int32_t file_number, int32_t type_word, void* variable) {
    if (errors_.pending()) return;
    int32_t handle = readable_input(file_number);
    if (handle < 0) return;
    int c = skip_blanks(handle, false);
    if (c == kError) return;
    if (c == kEnd) return errors_.raise_error(ErrorCode::InputPastEndOfFile);
    NumberFieldReader field;
    while (field.feed(c)) {
        c = read_text_byte(handle);
        if (c == kError) return;
    }
    skip_field_end(handle, c);
    if (errors_.pending()) return;
    const ErrorCode error = store_number(field, type_word, variable);
    if (error != ErrorCode::None) errors_.raise_error(error);
}

// Unlike readable_input, access is checked before mode here, and BINARY handles are accepted as
// well.
void TextFiles::file_line_input(int32_t file_number, StringDescriptor* variable) {
    if (errors_.pending()) return;
    int32_t handle = files_.open_handle(file_number);
    if (handle < 0) return;
    FileHandle* file = handles_.get(handle);
    if (!file->can_read) return errors_.raise_error(ErrorCode::PathFileAccessError);
    if (file->mode != kModeInput && file->mode != kModeBinary)
        return errors_.raise_error(ErrorCode::BadFileMode);

    std::string line;
    // In INPUT mode the line runs to the first CR, LF, Ctrl+Z or end, and the pair partner of the
    // line end is consumed.
    if (file->mode == kModeInput) {
        int c = read_text_byte(handle);
        if (c == kError) return;
        if (c == kEnd) {
            assign(variable, std::string());
            return errors_.raise_error(ErrorCode::InputPastEndOfFile);
        }
        while (c >= 0 && !is_line_end(c)) {
            line += char(c);
            c = read_text_byte(handle);
        }
        if (c == kError) return;
        if (c >= 0) skip_line_end(handle, c);
        if (errors_.pending()) return;
        return assign(variable, line);
    }

    // Binary files: no Ctrl+Z mark, only LF (with a CR before it) ends a line.
    int64_t length = handles_.handle_length(handle);
    // A negative length is an error code and goes through check; any other length passes as
    // kHandleOk.
    if (!files_.check(length < 0 ? length : kHandleOk)) return;
    int64_t start = file->position;
    if (start >= length) return errors_.raise_error(ErrorCode::InputPastEndOfFile);
    int64_t offset = start;
    // The pieces grow by 512 bytes each round: with 2000 bytes from offset 0, the reads take 512,
    // then 1024, then the last 464.
    int64_t chunk = 512;
    std::string bytes;
    for (;;) {
        // Growing pieces read on from where the last one stopped.
        int64_t want = chunk < length - offset ? chunk : length - offset;
        size_t old_size = bytes.size();
        bytes.resize(old_size + size_t(want));
        int64_t got = 0;
        int64_t code = handles_.handle_read(handle, offset, bytes.data() + old_size, want, &got);
        if (code != kHandleShortRead && !files_.check(code)) return;
        bytes.resize(old_size + size_t(got));
        // The LF search starts at the new piece, but the CR test may look back into the previous
        // piece, so a CR LF split across two pieces is still trimmed. The position is then set
        // just past the LF, and eof_hit marks a line that ended on the last byte.
        size_t feed = bytes.find('\n', old_size);
        if (feed != std::string::npos) {
            int64_t after = start + int64_t(feed) + 1;
            size_t end = feed > 0 && bytes[feed - 1] == '\r' ? feed - 1 : feed;
            if (!files_.check(handles_.handle_seek(handle, after))) return;
            file->eof_hit = after >= length;
            bytes.resize(end);
            return assign(variable, bytes);
        }
        offset += got;
        if (got < want || offset >= length) break;
        chunk += 512;
    }
    // With no LF before the end, the rest of the file is the line, kept whole including any final
    // CR.
    file->eof_hit = true;
    assign(variable, bytes);
}

// A negative count raises BadFileNameOrNumber, zero returns the empty string without touching any
// file, and a missing file number reads keys instead. A mode other than INPUT or BINARY raises
// InputPastEndOfFile.
StringDescriptor* TextFiles::input_chars(int32_t count, int32_t file_number, bool file_given) {
    if (errors_.pending()) return empty_result();
    if (count < 0) {
        errors_.raise_error(ErrorCode::BadFileNameOrNumber);
        return empty_result();
    }
    if (count == 0) return empty_result();
    if (!file_given) return keyboard_chars(count);

    int32_t handle = files_.open_handle(file_number);
    if (handle < 0) return empty_result();
    FileHandle* file = handles_.get(handle);
    if (file->mode != kModeInput && file->mode != kModeBinary) {
        errors_.raise_error(ErrorCode::InputPastEndOfFile);
        return empty_result();
    }
    if (!file->can_read) {
        errors_.raise_error(ErrorCode::PathFileAccessError);
        return empty_result();
    }

    std::string bytes;
    if (file->mode == kModeInput) {
        for (int32_t i = 0; i < count; ++i) {
            int c = read_text_byte(handle);
            if (c == kError) return empty_result();
            // Running out before count bytes drops what was read and returns the empty string.
            if (c == kEnd) {
                errors_.raise_error(ErrorCode::InputPastEndOfFile);
                return empty_result();
            }
            bytes += char(c);
            // Look one byte ahead so EOF turns true with the last byte taken.
            int next = read_text_byte(handle);
            // Only a real byte is put back. At kEnd nothing was consumed, and for Ctrl+Z
            // read_text_byte has already stepped back.
            if (next == kError || (next >= 0 && !step_back(handle))) return empty_result();
        }
    } else {
        // Never ask for more than the file holds, so a huge count costs
        // nothing; asking past the end marks it as a short read would.
        int64_t length = handles_.handle_length(handle);
        if (!files_.check(length < 0 ? length : kHandleOk)) return empty_result();
        int64_t left = length - file->position;
        if (left < 0) left = 0;
        // For example, with 10 bytes left and a count of 25, the read takes 10 bytes, sets eof_hit
        // and raises nothing.
        int64_t want = count < left ? count : left;
        bytes.resize(size_t(want));
        int64_t got = 0;
        int64_t code = handles_.handle_read(handle, -1, bytes.data(), want, &got);
        if (code != kHandleShortRead && !files_.check(code)) return empty_result();
        bytes.resize(size_t(got));
        if (want < count) file->eof_hit = true;
    }
    StringDescriptor* value = make_string(bytes);
    return value ? value : empty_result();
}

// Collects the first byte of each polled key, polling every 10 ms, and serves pending events
// through statement_checkpoint between polls. A shutdown breaks the loop and returns the bytes
// gathered so far. An error raised during the checkpoint returns the empty string instead.
StringDescriptor* TextFiles::keyboard_chars(int32_t count) {
    RunState& run = errors_.run();
    std::string bytes;
    while (int32_t(bytes.size()) < count) {
        if (run.stop_threads.load()) break;  // the shutdown ends the wait
        StringDescriptor* key = keys_.poll_key();
        if (key) {
            if (key->length > 0) bytes += char(key->text[0]);
            strings_.free_if_temporary(key);
        }
        if (int32_t(bytes.size()) >= count) break;
        if (run.pending_event.load() && !run.stop_threads.load()) errors_.statement_checkpoint(0);
        if (errors_.pending()) return empty_result();
        errors_.platform().sleep_ms(10);
    }
    StringDescriptor* value = make_string(bytes);
    return value ? value : empty_result();
}

}  // namespace quendrel
