// The function-key channel's platform halves (sub-file 8): the texts of the
// thirty function keys, keys 0 to 14 plain then keys 0 to 14 shifted, each
// ended by a zero byte. The texts live in the application; a program
// without one (the terminal session) has no function keys to serve.
#include <string>

#include "forms/ansi_string.h"
#include "forms/application.h"
#include "host/translate.h"
#include "wi/channels/values.h"
#include "wi/channels/host_channels.h"

namespace zolt {

namespace {

constexpr int kKeys = 15;
constexpr int kLongestText = 499;
constexpr int32_t kSpare = 21;

}  // namespace

ZOLT_CHANNEL_READ(mac_r1000_funckeys) {
  if (!Application) return kChNonce;
  std::basic_string<uint8_t> all;
  for (int shifted = 0; shifted < 2; ++shifted)
    for (int key = 0; key < kKeys; ++key) {
      AnsiString text;
      Application->GetFunctionKeyText(key, uint8_t(shifted), text);
      const char* p = text.c_str();
      for (int i = 0; p && i < text.Length(); ++i) all.push_back(fontin(uint8_t(p[i])));
      all.push_back(0);
      if (int64_t(space) < int64_t(all.size()) + kSpare) return kChWsFull;
    }
  return put_char_vector(result, space, all);
}

ZOLT_CHANNEL_WRITE(mac_w1000_funckeys) {
  if (!Application) return kChNonce;
  const ImageView v(value);
  if (!v.character() || v.rank != 1) return kChDomain;
  uint64_t at = 0;
  for (int shifted = 0; shifted < 2; ++shifted)
    for (int key = 0; key < kKeys; ++key) {
      std::string text;
      while (at < v.count && v.data[at] != 0) {
        if (int(text.size()) >= kLongestText) return kChDomain;
        text.push_back(char(fontout(v.data[at++])));
      }
      if (at >= v.count) return kChDomain;  // no zero byte ends this text
      ++at;
      Application->SetFunctionKeyText(key, uint8_t(shifted), AnsiString(text));
    }
  return kChOk;
}

}  // namespace zolt
