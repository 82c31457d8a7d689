/*
 * Turns runtime error numbers into dialog text and carries each error from the moment it is raised
 * to the dialog shown at the next statement boundary. raise_error ends the process at once for
 * codes the critical table or range matches. Otherwise it stores only the first code of a
 * statement in pending_error and rings the doorbell. statement_checkpoint, on the program thread,
 * first waits out a pause or a stop, then hands a waiting error to error_dispatch or, with none,
 * runs queued events through event_dispatch. A No answer in the dialog sets stop_program and parks
 * the program thread until the shutdown exits the process.
 */
#include "runtime/kernel/runtime_errors.h"

#include <cstdio>

namespace quendrel {

namespace {

struct ErrorText {
    ErrorCode code;
    const char* message;
};

// error_message scans this table, so a code missing here gets null and is shown as "Unprintable
// error"; with a code listed twice, the first entry wins.
constexpr ErrorText kErrorTable[] = {
    {ErrorCode::NextWithoutFor, "NEXT without FOR"},
    {ErrorCode::SyntaxError, "Syntax error"},
    {ErrorCode::ReturnWithoutGosub, "RETURN without GOSUB"},
    {ErrorCode::OutOfData, "Out of DATA"},
    {ErrorCode::IllegalFunctionCall, "Illegal function call"},
    {ErrorCode::Overflow, "Overflow"},
    {ErrorCode::OutOfMemory, "Out of memory"},
    {ErrorCode::LabelNotDefined, "Label not defined"},
    {ErrorCode::SubscriptOutOfRange, "Subscript out of range"},
    {ErrorCode::DuplicateDefinition, "Duplicate definition"},
    {ErrorCode::IllegalInDirectMode, "Illegal in direct mode"},
    {ErrorCode::TypeMismatch, "Type mismatch"},
    {ErrorCode::OutOfStringSpace, "Out of string space"},
    {ErrorCode::StringFormulaTooComplex, "String formula too complex"},
    {ErrorCode::CannotContinue, "Cannot continue"},
    {ErrorCode::FunctionNotDefined, "Function not defined"},
    {ErrorCode::NoResume, "No RESUME"},
    {ErrorCode::ResumeWithoutError, "RESUME without error"},
    {ErrorCode::DeviceTimeout, "Device timeout"},
    {ErrorCode::DeviceFault, "Device fault"},
    {ErrorCode::ForWithoutNext, "FOR without NEXT"},
    {ErrorCode::OutOfPaper, "Out of paper"},
    {ErrorCode::WhileWithoutWend, "WHILE without WEND"},
    {ErrorCode::WendWithoutWhile, "WEND without WHILE"},
    {ErrorCode::DuplicateLabel, "Duplicate label"},
    {ErrorCode::SubprogramNotDefined, "Subprogram not defined"},
    {ErrorCode::ArgumentCountMismatch, "Argument-count mismatch"},
    {ErrorCode::ArrayNotDefined, "Array not defined"},
    {ErrorCode::VariableRequired, "Variable required"},
    {ErrorCode::FieldOverflow, "FIELD overflow"},
    {ErrorCode::InternalError, "Internal error"},
    {ErrorCode::BadFileNameOrNumber, "Bad file name or number"},
    {ErrorCode::FileNotFound, "File not found"},
    {ErrorCode::BadFileMode, "Bad file mode"},
    {ErrorCode::FileAlreadyOpen, "File already open"},
    {ErrorCode::FieldStatementActive, "FIELD statement active"},
    {ErrorCode::DeviceIoError, "Device I/O error"},
    {ErrorCode::FileAlreadyExists, "File already exists"},
    {ErrorCode::BadRecordLength, "Bad record length"},
    {ErrorCode::DiskFull, "Disk full"},
    {ErrorCode::InputPastEndOfFile, "Input past end of file"},
    {ErrorCode::BadRecordNumber, "Bad record number"},
    {ErrorCode::BadFileName, "Bad file name"},
    {ErrorCode::TooManyFiles, "Too many files"},
    {ErrorCode::DeviceUnavailable, "Device unavailable"},
    {ErrorCode::CommunicationBufferOverflow, "Communication-buffer overflow"},
    {ErrorCode::PermissionDenied, "Permission denied"},
    {ErrorCode::DiskNotReady, "Disk not ready"},
    {ErrorCode::DiskMediaError, "Disk-media error"},
    {ErrorCode::FeatureUnavailable, "Feature unavailable"},
    {ErrorCode::RenameAcrossDisks, "Rename across disks"},
    {ErrorCode::PathFileAccessError, "Path/File access error"},
    {ErrorCode::PathNotFound, "Path not found"},
    {ErrorCode::InvalidHandle, "Invalid handle"},
    {ErrorCode::MemoryRegionOutOfRange, "Memory region out of range"},
    {ErrorCode::InvalidSize, "Invalid size"},
    {ErrorCode::SourceRegionOutOfRange, "Source memory region out of range"},
    {ErrorCode::DestinationRegionOutOfRange, "Destination memory region out of range"},
    {ErrorCode::BothRegionsOutOfRange, "Source and destination memory regions out of range"},
    {ErrorCode::SourceMemoryFreed, "Source memory has been freed"},
    {ErrorCode::DestinationMemoryFreed, "Destination memory has been freed"},
    {ErrorCode::MemoryAlreadyFreed, "Memory already freed"},
    {ErrorCode::MemoryFreed, "Memory has been freed"},
    {ErrorCode::MemoryNotInitialized, "Memory not initialized"},
    {ErrorCode::SourceNotInitialized, "Source memory not initialized"},
    {ErrorCode::DestinationNotInitialized, "Destination memory not initialized"},
    {ErrorCode::BothNotInitialized, "Source and destination memory not initialized"},
    {ErrorCode::BothMemoriesFreed, "Source and destination memory have been freed"},
};

struct CriticalText {
    ErrorCode code;
    const char* text;
    const char* caption;
};

// Each code here ends the process inside raise_error, with its own caption, before anything is
// recorded as pending.
constexpr CriticalText kCriticalTable[] = {
    {ErrorCode::DivisionByZero, "Division by zero", "Critical Error"},
    {ErrorCode::OutOfStackSpace, "Out of stack space", "Critical Error"},
    {ErrorCode::OutOfMemoryCritical, "Out of memory", "Critical Error #1"},
    {ErrorCode::DynamicLibraryNotFound, "Cannot find dynamic library file", "Critical Error"},
    {ErrorCode::DynamicLibrarySubMissing, "Sub/Function does not exist in dynamic library",
     "Critical Error"},
    {ErrorCode::DynamicLibraryFunctionMissing, "Sub/Function does not exist in dynamic library",
     "Critical Error"},
    {ErrorCode::UnavailableInHostedMode, "Function unavailable in NUBRA", "Critical Error"},
    {ErrorCode::PathIllegalInHostedMode, "Paths/Filename illegal in NUBRA", "Critical Error"},
    {ErrorCode::GlCommandOutsideGlScope, "_GL command called outside of SUB _GL's scope",
     "Critical Error"},
    {ErrorCode::EndWithinGlScope, "END/SYSTEM called within SUB _GL's scope", "Critical Error"},
};

}  // namespace

const char* RuntimeErrors::error_message(int32_t code) {
    for (const auto& e : kErrorTable)
        if (e.code == ErrorCode(code)) return e.message;
    return nullptr;
}

// Both outputs are optional. The table is searched before the range test, so a listed code keeps
// its own text and caption even when it also lies in the range.
bool RuntimeErrors::is_critical(int32_t code, const char** text, std::string* caption) {
    for (const auto& e : kCriticalTable) {
        if (e.code == ErrorCode(code)) {
            if (text) *text = e.text;
            if (caption) *caption = e.caption;
            return true;
        }
    }
    // A code in this range gets "Out of memory" and a caption numbered from 500; for example, 507,
    // if inside the range, gives "Critical Error #7".
    if (code >= error_number(kFirstTableCritical) && code <= error_number(kLastTableCritical)) {
        if (text) *text = "Out of memory";
        if (caption) *caption = "Critical Error #" + std::to_string(code - 500);
        return true;
    }
    return false;
}

void RuntimeErrors::raise_error(ErrorCode error) {
    const int32_t code = error_number(error);
    const char* text = nullptr;
    std::string caption;
    if (is_critical(code, &text, &caption)) {
        platform_.message_box(text, caption, kBoxSystemModal | kBoxOk);
        platform_.exit_process(0);
    }
    // The exchange only succeeds from 0, so an error raised while another waits is dropped. A code
    // of 0 or below is stored as Illegal function call, because 0 in pending_error means no error.
    int32_t expected = 0;
    // First error of a statement wins.
    if (run_.pending_error.compare_exchange_strong(
            expected, code <= 0 ? error_number(ErrorCode::IllegalFunctionCall) : code)) {
        // Only the store that wins sets the event flag and rings, so a dropped error wakes nobody.
        run_.pending_event.store(1);
        platform_.ring_doorbell();
    }
}

// Setting the Program bit lets the shutdown count this thread as halted while it is still inside
// this loop.
void RuntimeErrors::halt_program_thread() {
    run_.stopped_threads.fetch_or(bit(StoppedThread::Program));
    // The shutdown rings the doorbell when it sets the stop.
    for (;;) {
        // The doorbell count is read before the stop is tested, so a ring that comes between the
        // test and the wait ends the wait at once rather than after 250 ms.
        const uint32_t seen = platform_.doorbell_count();
        if (run_.stop_threads.load()) break;
        platform_.wait_doorbell(seen, 250);
    }
    // Past the stop the thread only sleeps; the process exit ends it.
    for (;;) platform_.sleep_ms(16);
}

void RuntimeErrors::statement_checkpoint(int32_t line, int32_t include_line,
                                         const char* include_file) {
    // The flag is cleared before anything is looked at, so an error or event raised during this
    // checkpoint sets it again for the next one.
    run_.pending_event.store(0);
    repeat_request = 0;
    // The key that ends a pause, and the stop, ring the doorbell.
    for (;;) {
        const uint32_t seen = platform_.doorbell_count();
        if (run_.stop_threads.load()) halt_program_thread();
        if (!run_.user_pause.load()) break;
        platform_.wait_doorbell(seen, 100);
    }
    // A waiting error takes precedence: the location is saved for the dialog and no events run at
    // this checkpoint.
    if (run_.pending_error.load() != 0) {
        error_line = uint32_t(line);
        error_include_line = uint32_t(include_line);
        error_include_file = include_file ? include_file : "";
        error_dispatch();
        return;
    }
    event_dispatch();
}

void RuntimeErrors::error_dispatch() {
    int32_t code = run_.pending_error.load();
    // Errors in this range of memory-region codes get an OK-only box without "Continue?" and end
    // the process.
    bool critical = code >= error_number(ErrorCode::MemoryRegionOutOfRange) &&
                    code <= error_number(ErrorCode::BothMemoriesFreed);
    const char* message = error_message(code);
    if (!message) message = "Unprintable error";
    // A nonzero include line selects the include file's line and name; otherwise the main-module
    // line is shown.
    uint32_t shown_line = error_include_line ? error_include_line : error_line;
    const char* module = error_include_line ? error_include_file.c_str() : "main module";

    // snprintf cuts an overlong message to fit the buffer rather than overrunning it.
    char text[1024];
    std::snprintf(text, sizeof text, "Line: %u (in %s)\n%s%s", shown_line, module, message,
                  critical ? "" : "\nContinue?");
    char caption[64];
    std::snprintf(caption, sizeof caption, "%s%u",
                  critical ? "Critical Error #" : "Unhandled Error #", uint32_t(code));

    if (critical) {
        platform_.message_box(text, caption, kBoxOk);
        platform_.exit_process(0);
    }
    int answer = platform_.message_box(text, caption, kBoxSystemModal | kBoxYesNo);
    // An OK result is treated like No. Any other answer, Yes included, falls through and clears
    // the error so the program goes on.
    if (answer == kBoxResultNo || answer == kBoxResultOk) {
        run_.stop_program.store(1);
        halt_program_thread();
    }
    run_.pending_error.store(0);
}

// sources_ is scanned in EventKind order. After each handler that runs, the scan restarts at
// device buttons, so one pending button handler runs before any timer. The loop ends after a full
// pass in which no source took an event, and null slots are skipped.
void RuntimeErrors::event_dispatch() {
    // One event at a time, always restarting from the highest-priority kind.
    bool again = true;
    while (again) {
        again = false;
        for (EventSource* source : sources_) {
            if (source && source->take_one()) {
                again = true;
                break;
            }
        }
    }
}

// The offset is unsigned, so an index below the lower bound wraps to a huge value and also fails.
// For example, with count 10, offset 10 raises Subscript out of range and returns 0.
uint64_t RuntimeErrors::array_index_check(uint64_t offset, uint64_t count) {
    if (offset < count) return offset;
    raise_error(ErrorCode::SubscriptOutOfRange);
    return 0;
}

}  // namespace quendrel
