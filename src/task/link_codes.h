// The command codes of the link: requests of the client (1000 to 1038) and
// of the server (2000 to 2051).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zolt::link {

// The most characters of an input line the server takes (the prompt the
// line begins with included).
inline constexpr std::size_t kMaxInputLine = 2047;

enum ClientRequest : int16_t {
  kAllocateTaskMemory = 1000,
  kGetTaskSize = 1001,
  kStartAPL = 1002,
  kEndTask = 1003,
  kInputLine = 1004,
  kWSNotEmpty = 1005,
  kGetWSState = 1006,
  kGetQuadPW = 1007,
  kSetQuadPW = 1008,
  kGetQuadIO = 1009,
  kGetTimeFormat = 1010,
  kCountNames = 1011,
  kListNames = 1012,
  kGetObject = 1013,
  kPutObject = 1014,
  kCountSymbols = 1015,
  kOpenSymbolTable = 1016,
  kCloseSymbolTable = 1017,
  kGetNextSymbol = 1018,
  kFindSymbol = 1019,
  kGetSymbolName = 1020,
  kGetSymbolType = 1021,
  kGetFunctionFlags = 1022,
  kCanChartSymbol = 1023,
  kCheckQuadLXDefined = 1024,
  kGetQuadMountWidth = 1025,
  kGetQuadMount = 1026,
  kSetQuadMount = 1027,
  kGetExternalFunctionDescriptor = 1028,
  kGetStopLines = 1029,
  kSetStop = 1030,
  kIsSIDamaged = 1031,
  kGetSI = 1032,
  kGetSymbolDisplay = 1033,
  kGetSymbolWSEntry = 1034,
  kGetSymbolTypeRank = 1035,
  kAttentionRequest = 1036,
  kEditorDone = 1037,
  kMakePackagedWS = 1038,
};

enum ServerRequest : int16_t {
  kEndAPLTask = 2000,
  kGetInitialSettings = 2001,
  kCGet = 2002,
  kGetCurLine = 2003,
  kLinein = 2004,
  kFlushBuffer = 2005,
  kQuadCC = 2006,
  kCursorAdd = 2007,
  kGetCursorAddress = 2008,
  kNewWSID = 2009,
  kStartFSE = 2010,
  kQuickChart = 2011,
  kOpenPendingWindow = 2012,
  kSetErrorColour = 2013,
  kSetPFKey = 2014,
  kGetPFKey = 2015,
  kQwiSetProperty = 2016,
  kQwiGetProperty = 2017,
  kR1000Events = 2018,
  kCheckVisibleWindow = 2019,
  kQWSelfRead = 2020,
  kFunctionStopped = 2021,
  kQuadHC = 2022,
  kExecuteExternal = 2023,
  kExecuteCommand = 2024,
  kOpenFile = 2025,
  kReadFile = 2026,
  kWriteFile = 2027,
  kSeekFile = 2028,
  kCloseFile = 2029,
  kDeleteFile = 2030,
  kReadWS = 2031,
  kSizeWS = 2032,
  kDeleteWS = 2033,
  kWriteWS = 2034,
  kOpenDir = 2035,
  kGetNextWS = 2036,
  kCloseDir = 2037,
  kErrorText = 2038,
  kQuadLib = 2039,
  kCreate = 2040,
  kOpen = 2041,
  kClose = 2042,
  kRemove = 2043,
  kLSeek = 2044,
  kRead = 2045,
  kWrite = 2046,
  kRename = 2047,
  kResize = 2048,
  kNType = 2049,
  kNReadType = 2050,
  kLock = 2051,
};

// The largest piece of a file transfer, and the error of an unserved request.
inline constexpr uint32_t kTransferPiece = 1052672;
inline constexpr int kNonce = 24;
// The answer of a wait for an event that an interrupt ended.
inline constexpr int kInterrupted = 120;

}  // namespace zolt::link
