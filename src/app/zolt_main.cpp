// zolt: the application. The environment is not built yet: it reads the
// preference file and the options, then shows a notice.
#include <cstdio>

#include "app/banner.h"
#include "host/preferences.h"

int main(int argc, char** argv) {
  zolt::start_preferences(argc, argv);
  std::printf("%s\n", zolt::kBannerName);
  std::printf("The environment is not built yet; use zolt-term for the terminal session.\n");
  return 0;
}
