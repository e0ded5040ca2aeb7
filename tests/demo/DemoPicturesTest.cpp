// The demo's pictures measured: the host dialog's text must grow from
// "before" to "#2" to "#3".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

#include "DemoRun.h"
#include "HostDialog.h"

using demotest::DemoRun;
using testhost::Picture;

namespace {

// Text is drawn black; frames, captions and selection colours are lighter.
bool Dark(uint32_t rgb) {
  const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return std::max({r, g, b}) < 100;
}

// Heights of the runs of rows, from row `top` down, that hold dark pixels
// between two columns.
std::vector<int> DarkRowRuns(const Picture& p, int top, int left, int right) {
  std::vector<int> runs;
  int start = -1;
  for (int y = top; y <= p.height; ++y) {
    bool dark = false;
    for (int x = left; y < p.height && x < right && !dark; ++x) dark = Dark(p.At(x, y));
    if (dark && start < 0) start = y;
    if (!dark && start >= 0) {
      runs.push_back(y - start);
      start = -1;
    }
  }
  return runs;
}

// The label column of the host dialog's client area holds nothing but its
// labels, and it keeps its share of the client width at any font size (dialog
// units follow the font). The caption above it is left out.
std::vector<int> LabelRowHeights(const Picture& p) {
  const POINT client = testhost::HostDialogClientOffset();
  const int width = p.width - 2 * client.x;
  const int left = client.x + width * (testhost::kHostDialogLabelLeft - 3) / testhost::kHostDialogWidth;
  const int right = client.x + width * (testhost::kHostDialogLabelRight + 1) / testhost::kHostDialogWidth;
  std::vector<int> runs = DarkRowRuns(p, client.y, left, right);
  if (runs.size() > static_cast<size_t>(testhost::kHostDialogLabelRows))
    runs.resize(testhost::kHostDialogLabelRows);
  return runs;
}

int Median(std::vector<int> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string Join(const std::vector<int>& v) {
  std::ostringstream out;
  for (size_t i = 0; i < v.size(); ++i) out << (i ? " " : "") << v[i];
  return out.str();
}

TEST_F(DemoRun, HostDialogTextGrowsFromBeforeToPreset2ToPreset3) {
  EXPECT_EQ(RunDemo(), 0u) << output_;
  const Picture before = Load(L"before.bmp"), font2 = Load(L"font2.bmp"), font3 = Load(L"font3.bmp");
  if (before.empty() || font2.empty() || font3.empty()) return;

  const std::vector<int> rows0 = LabelRowHeights(before), rows2 = LabelRowHeights(font2),
                         rows3 = LabelRowHeights(font3);
  const std::string measured = "label row heights in px: before [" + Join(rows0) + "], #2 [" + Join(rows2) +
                               "], #3 [" + Join(rows3) + "]\n" + output_;
  std::printf("label row heights in px: before [%s], #2 [%s], #3 [%s]\n", Join(rows0).c_str(), Join(rows2).c_str(),
              Join(rows3).c_str());
  ASSERT_EQ(rows0.size(), static_cast<size_t>(testhost::kHostDialogLabelRows)) << measured;
  ASSERT_EQ(rows2.size(), rows0.size()) << measured;
  ASSERT_EQ(rows3.size(), rows0.size()) << measured;
  EXPECT_LT(Median(rows0), Median(rows2)) << measured;
  EXPECT_LT(Median(rows2), Median(rows3)) << measured;
  // Dialog units follow the font, so the whole dialog grows with its text.
  EXPECT_LT(before.height, font2.height) << measured;
  EXPECT_LT(font2.height, font3.height) << measured;
}

}  // namespace
