// The server task's answers to the client's requests: each carries one
// operation of the task interface, served by the local task's own version.
// A request outside the table, or an operation this task does not serve
// (its base version), is answered NONCE ERROR.
#include <algorithm>
#include <cstring>
#include <vector>

#include "interp/workspace/packaged_ws.h"
#include "task/apl_task_server.h"
#include "task/link_codes.h"

namespace zolt {

using namespace link;

namespace {

// The largest text of names the client may ask for (its sizes).
constexpr int64_t kLargestNames = 64 * 1024 * 1024;
// The most lines of a function whose stops are sent.
constexpr int kStopLines = 1024;

}  // namespace

void APLTaskServer::DispatchFrontEnd(CSCommand* command) {
  APLLink& l = *link_;
  const LINK_COMMAND_CODE code = command->command();
  auto ok = [&] {
    l.ReturnOK();
    l.CloseResponse();
  };
  auto answer_int = [&](int32_t v) {
    l.OpenResponse(0);
    l.AppendPacketData(kParamInteger, &v);
    ok();
  };
  auto answer_handle = [&](uint32_t v) {
    l.OpenResponse(0);
    const int32_t h = int32_t(v);
    l.AppendPacketData(kParamHandle, &h);
    ok();
  };
  // A text of any length goes from where it lies.
  auto answer_string = [&](const std::string& s) {
    l.OpenResponse(0);
    l.AppendPacketData(kParamString, s.c_str());
    ok();
  };
  auto answer_none = [&] {
    l.OpenResponse(0);
    ok();
  };
  // The texts of a request, read before the answer is built.
  auto text = [&](int i) {
    const char* s = l.GetCStringData(i);
    return std::string(s ? s : "");
  };
  // A request larger than this side can hold was read past: WS FULL, with
  // the line at fault none, as the answer to a definition (the one request
  // whose data has no bound) reads it.
  if (l.Dropped()) {
    const int32_t full = kWSFull, none = -1;
    l.OpenResponse(0);
    l.AppendPacketData(kParamInteger, &full);
    l.AppendPacketData(kParamInteger, &none);
    return ok();
  }
  // Before the interpreter starts its workspace holds nothing to ask
  // about: only its size, the start and the end are served; once it runs,
  // its workspace is neither made again nor started a second time.
  const bool at_start = code == kAllocateTaskMemory || code == kStartAPL;
  const bool served = started_ ? !at_start : at_start || code == kGetTaskSize || code == kEndTask;
  try {
    switch (served ? code : LINK_COMMAND_CODE(0)) {
      case kAllocateTaskMemory: {
        const double size = l.GetDoubleData(0);
        AllocateTaskMemory(size);
        return answer_none();
      }
      case kGetTaskSize: {
        const double size = GetTaskSize();
        l.OpenResponse(0);
        l.AppendPacketData(kParamDouble, &size);
        return ok();
      }
      case kStartAPL: {
        const std::string name = text(0);
        const int32_t local = l.GetIntegerData(1);
        answer_none();
        if (local != 0) local_server_ = 1;
        StartAPL(name);  // does not return
        return;
      }
      case kEndTask:
        answer_none();
        EndAPLTask();
        throw TaskEnd{exit_status};
      case kWSNotEmpty: return answer_int(WSNotEmpty());
      case kGetWSState: return answer_int(GetWSState());
      case kGetQuadPW: return answer_int(GetQuadPW());
      case kSetQuadPW: {
        const int32_t width = l.GetIntegerData(0);
        SetQuadPW(width);
        return answer_none();
      }
      case kGetQuadIO: return answer_int(GetQuadIO());
      case kGetTimeFormat: return answer_int(PackedTimeFormat());
      case kCountNames: {
        const int32_t kind = l.GetIntegerData(0);
        int longest = 0;
        const int32_t n = CountNames(kind, &longest);
        l.OpenResponse(0);
        l.AppendPacketData(kParamInteger, &n);
        const int32_t second = longest;
        l.AppendPacketData(kParamInteger, &second);
        return ok();
      }
      case kListNames: {
        const int32_t kind = l.GetIntegerData(0), a = l.GetIntegerData(1), b = l.GetIntegerData(2);
        // The peer's sizes: refused when they make a text larger than names
        // ever need.
        const int64_t size = int64_t(a) * int64_t(b);
        if (a < 0 || b < 0 || size > kLargestNames) break;
        std::vector<char> names(size_t(size) + 1, ' ');
        ListNames(kind, names.data(), int(size), a, b);
        names[size_t(size)] = 0;
        std::replace(names.begin(), names.end() - 1, '\0', ' ');
        return answer_string(names.data());
      }
      case kGetObject: {
        const std::string name = text(0);
        std::string body;
        uint32_t time = 0, date = 0;
        const int32_t r = GetObject(name.c_str(), &body, &time, &date);
        const bool none = r == -1 || body.empty();
        std::replace(body.begin(), body.end(), '\0', ' ');
        l.OpenResponse(0);
        l.AppendPacketData(kParamInteger, &r);
        l.AppendPacketData(kParamString, none ? "" : body.c_str());
        const int32_t t = none ? 0 : int32_t(time), d = none ? 0 : int32_t(date);
        l.AppendPacketData(kParamInteger, &t);
        l.AppendPacketData(kParamInteger, &d);
        return ok();
      }
      case kPutObject: {
        const std::string name = text(0);
        const int32_t kind = l.GetIntegerData(1);
        const std::string body = text(2);
        int second = 0;
        const int32_t r = PutObject(name.c_str(), kind, &second, body.c_str());
        l.OpenResponse(0);
        l.AppendPacketData(kParamInteger, &r);
        const int32_t s = second;
        l.AppendPacketData(kParamInteger, &s);
        return ok();
      }
      case kCountSymbols: return answer_int(CountSymbols());
      case kOpenSymbolTable: OpenSymbolTable(); return answer_none();
      case kCloseSymbolTable: CloseSymbolTable(); return answer_none();
      case kGetNextSymbol: return answer_handle(GetNextSymbol());
      case kFindSymbol: {
        const std::string name = text(0);
        return answer_handle(FindSymbol(name.c_str()));
      }
      // Handles from the client are its own business: each is looked up as
      // a slot of the symbol table, and anything else is no symbol.
      case kGetSymbolName: return answer_string(GetSymbolName(uint32_t(l.GetHandleData(0))));
      case kGetSymbolType: return answer_int(GetSymbolType(uint32_t(l.GetHandleData(0))));
      case kGetFunctionFlags: return answer_int(GetFunctionFlags(uint32_t(l.GetHandleData(0))));
      case kCanChartSymbol: return answer_int(CanChartSymbol(uint32_t(l.GetHandleData(0))));
      case kCheckQuadLXDefined: return answer_int(CheckQuadLXDefined());
      case kGetQuadMountWidth: return answer_int(GetQuadMountWidth());
      case kGetQuadMount: return answer_string(GetQuadMount());
      case kSetQuadMount: {
        const std::string table = text(0);
        SetQuadMount(table.c_str());
        return answer_none();
      }
      case kGetExternalFunctionDescriptor: {
        std::vector<char> buffer(4096, 0);
        const int r = GetExternalFunctionDescriptor(uint32_t(l.GetHandleData(0)), buffer.data(), 4096);
        buffer.back() = 0;
        l.OpenResponse(0);
        l.AppendPacketData(kParamString, r ? buffer.data() : nullptr);
        return ok();
      }
      case kGetStopLines: {
        const std::string name = text(0);
        const int n = std::clamp(l.GetIntegerData(1), 0, kStopLines);
        std::vector<int32_t> flags(kStopLines, 0);
        const int r = GetStopLines(name.c_str(), flags.data(), n);
        l.OpenResponse(4096 + 24 * kStopLines);
        if (r != 0) {
          const int32_t failed = -1;
          l.AppendPacketData(kParamInteger, &failed);
          return ok();
        }
        const int32_t count = int32_t(std::count_if(flags.begin() + 1, flags.begin() + std::max(n, 1), [](int32_t f) { return f != 0; }));
        l.AppendPacketData(kParamInteger, &count);
        for (int32_t k = 1; k < n; ++k)
          if (flags[size_t(k)]) l.AppendPacketData(kParamInteger, &k);
        return ok();
      }
      case kSetStop: {
        const std::string name = text(0);
        const int32_t line = l.GetIntegerData(1), on = l.GetIntegerData(2);
        return answer_int(SetStop(name.c_str(), line, on != 0));
      }
      case kIsSIDamaged: return answer_int(IsSIDamaged());
      case kGetSI: {
        const int32_t a = l.GetIntegerData(0), b = l.GetIntegerData(1), c = l.GetIntegerData(2);
        return answer_string(GetSI(a, b != 0, c != 0));
      }
      case kGetSymbolDisplay: {
        int error = 0;
        std::vector<uint8_t> entry = GetSymbolDisplay(uint32_t(l.GetHandleData(0)), &error);
        if (entry.size() > kLargestValue) entry.clear(), error = 104;
        l.OpenResponse(0);
        const int32_t e = entry.empty() ? (error ? error : 24) : 0;
        l.AppendPacketData(kParamInteger, &e);
        l.AppendPacketData(kParamWSEntry, entry.empty() ? nullptr : entry.data());
        return ok();
      }
      case kGetSymbolWSEntry: {
        const std::vector<uint8_t> entry = GetSymbolWSEntry(uint32_t(l.GetHandleData(0)));
        const bool send = !entry.empty() && entry.size() <= kLargestValue;
        l.OpenResponse(0);
        l.AppendPacketData(kParamWSEntry, send ? entry.data() : nullptr);
        return ok();
      }
      case kGetSymbolTypeRank: return answer_int(GetSymbolTypeRank(uint32_t(l.GetHandleData(0))));
      case kMakePackagedWS: {
        const std::string path = text(0);
        Ws* ws = GetWSBase();
        return answer_int(ws ? make_packaged_ws(path, *ws) : 24);
      }
      default: break;
    }
  } catch (const char*) {
    // An operation this task does not serve.
  }
  l.OpenResponse(0);
  l.ReturnError(kNonce);
  l.CloseResponse();
}

}  // namespace zolt
