// End to end on a real X server with the real media back end: the test
// makes a short video and a short sound with GStreamer's test sources;
// media-demo opens each in a media player on the display, plays it through
// GStreamer and must report its end (the one notification) with the
// position at the movie's length, and, for the video, a drawn frame.
// Skipped only when Xvfb cannot start; in CI (CI set) that is a failure.
#include <gst/gst.h>

#include "support/xvfbkit.h"

namespace {

using namespace zolt::xvfb;

// Runs a GStreamer pipeline to its end; false on an error.
bool Make(const std::string& description) {
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  if (!pipeline) {
    if (error) g_error_free(error);
    return false;
  }
  if (error) g_error_free(error);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* m =
      gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool ok = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
  if (m) gst_message_unref(m);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return ok;
}

TEST(XvfbMedia, ATestVideoAndATestSoundPlayToTheirEnd) {
  ZOLT_XVFB_SKIP_IF(!have_program("Xvfb"), "Xvfb is not installed");
  ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
  TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  // Half a second each: 15 frames at 30 a second (red, the test source's
  // plain colour), and a tone of 22050 samples.
  const std::string video = tmp.path() + "/clip.ogv", sound = tmp.path() + "/tone.ogg";
  ASSERT_TRUE(Make("videotestsrc num-buffers=15 pattern=red ! video/x-raw,width=64,height=48,framerate=30/1 ! "
                   "theoraenc ! oggmux ! filesink location=" + video));
  ASSERT_TRUE(Make("audiotestsrc num-buffers=22 samplesperbuffer=1024 ! audio/x-raw,rate=44100 ! audioconvert ! "
                   "vorbisenc ! oggmux ! filesink location=" + sound));
  Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  std::vector<std::string> env = server.env();
  env.push_back("ASAN_OPTIONS=detect_leaks=0");

  {
    Child demo({MEDIA_DEMO, video, "--seconds", "60"}, env, true);
    auto opened = demo.wait_line("opened ", kWait);
    ASSERT_TRUE(opened) << demo.seen();
    int w = 0, h = 0, length = 0;
    ASSERT_EQ(std::sscanf(opened->c_str(), "opened %d %d %d", &w, &h, &length), 3);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    EXPECT_NEAR(length, 500, 50);
    auto ended = demo.wait_line("ended ", kWait);
    ASSERT_TRUE(ended) << demo.seen();
    EXPECT_NEAR(std::atoi(ended->c_str() + 6), length, 50);
    auto pixel = demo.wait_line("pixel ", kWait);
    ASSERT_TRUE(pixel) << demo.seen();
    const unsigned long px = std::strtoul(pixel->c_str() + 6, nullptr, 16);
    EXPECT_GT((px >> 16) & 0xFF, 0xC0u) << *pixel;  // red
    EXPECT_LT(px & 0xFF, 0x40u) << *pixel;
  }
  {
    Child demo({MEDIA_DEMO, sound, "--seconds", "60"}, env, true);
    auto opened = demo.wait_line("opened ", kWait);
    ASSERT_TRUE(opened) << demo.seen();
    EXPECT_EQ(opened->rfind("opened 0 0 ", 0), 0u) << *opened;
    auto ended = demo.wait_line("ended ", kWait);
    ASSERT_TRUE(ended) << demo.seen();
  }
}

}  // namespace
