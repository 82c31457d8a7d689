// Every number of the runtime's error table and of its critical errors, by
// name. The numbers are what programs see (ERR) and what the dialogs show.
#pragma once

#include <cstdint>

namespace quendrel {

enum class ErrorCode : int32_t {
    None = 0,
    NextWithoutFor = 1,
    SyntaxError = 2,
    ReturnWithoutGosub = 3,
    OutOfData = 4,
    IllegalFunctionCall = 5,
    Overflow = 6,
    OutOfMemory = 7,
    LabelNotDefined = 8,
    SubscriptOutOfRange = 9,
    DuplicateDefinition = 10,
    DivisionByZero = 11,  // critical
    IllegalInDirectMode = 12,
    TypeMismatch = 13,
    OutOfStringSpace = 14,
    StringFormulaTooComplex = 16,
    CannotContinue = 17,
    FunctionNotDefined = 18,
    NoResume = 19,
    ResumeWithoutError = 20,
    DeviceTimeout = 24,
    DeviceFault = 25,
    ForWithoutNext = 26,
    OutOfPaper = 27,
    WhileWithoutWend = 29,
    WendWithoutWhile = 30,
    DuplicateLabel = 33,
    SubprogramNotDefined = 35,
    ArgumentCountMismatch = 37,
    ArrayNotDefined = 38,
    VariableRequired = 40,
    FieldOverflow = 50,
    InternalError = 51,
    BadFileNameOrNumber = 52,
    FileNotFound = 53,
    BadFileMode = 54,
    FileAlreadyOpen = 55,
    FieldStatementActive = 56,
    DeviceIoError = 57,
    FileAlreadyExists = 58,
    BadRecordLength = 59,
    DiskFull = 61,
    InputPastEndOfFile = 62,
    BadRecordNumber = 63,
    BadFileName = 64,
    TooManyFiles = 67,
    DeviceUnavailable = 68,
    CommunicationBufferOverflow = 69,
    PermissionDenied = 70,
    DiskNotReady = 71,
    DiskMediaError = 72,
    FeatureUnavailable = 73,
    RenameAcrossDisks = 74,
    PathFileAccessError = 75,
    PathNotFound = 76,

    OutOfStackSpace = 256,      // critical
    OutOfMemoryCritical = 257,  // critical, "Critical Error #1"
    InvalidHandle = 258,
    DynamicLibraryNotFound = 259,  // critical from here to 271
    DynamicLibrarySubMissing = 260,
    DynamicLibraryFunctionMissing = 261,
    UnavailableInHostedMode = 262,
    PathIllegalInHostedMode = 263,
    GlCommandOutsideGlScope = 270,
    EndWithinGlScope = 271,

    MemoryRegionOutOfRange = 300,  // memory-block errors, critical at the checkpoint
    InvalidSize = 301,
    SourceRegionOutOfRange = 302,
    DestinationRegionOutOfRange = 303,
    BothRegionsOutOfRange = 304,
    SourceMemoryFreed = 305,
    DestinationMemoryFreed = 306,
    MemoryAlreadyFreed = 307,
    MemoryFreed = 308,
    MemoryNotInitialized = 309,
    SourceNotInitialized = 310,
    DestinationNotInitialized = 311,
    BothNotInitialized = 312,
    BothMemoriesFreed = 313,

    // Out of memory in one of the runtime's own tables: critical, shown as
    // "Critical Error #" with the number less 500.
    ImageTableFull = 502,
    ImageFreeStackFull = 503,
    ArenaOutOfMemory = 504,
    DescriptorPoolOutOfMemory = 508,
    SegmentListOutOfMemory = 509,
    HeapListOutOfMemory = 510,
    TemporaryListOutOfMemory = 511,
    StringHeapOutOfMemory = 512,
    StringSegmentFull = 513,
    SegmentTopFull = 514,
    InputFirstCopyFailed = 516,
    InputSecondCopyFailed = 517,
};

// The range of the runtime's own out-of-memory errors.
inline constexpr ErrorCode kFirstTableCritical = ErrorCode(502);
inline constexpr ErrorCode kLastTableCritical = ErrorCode(518);

constexpr int32_t error_number(ErrorCode code) { return static_cast<int32_t>(code); }

}  // namespace quendrel
