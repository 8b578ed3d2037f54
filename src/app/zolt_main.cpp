// zolt: the application. The environment is not built yet; it starts the
// terminal session's notice instead.
#include <cstdio>

#include "app/banner.h"

int main() {
  std::printf("%s\n", zolt::kBannerName);
  std::printf("The environment is not built yet; use zolt-term for the terminal session.\n");
  return 0;
}
