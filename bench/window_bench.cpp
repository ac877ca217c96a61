// The window's run over many small files, by hand, against the same run without the
// window: each of N one-record files is listed and its row painted before it is opened.
// Interleaved, median of the ratios; bound 2 x.
//   window_bench [FILES]        on a display: Xvfb for Qt, Wine for Win32
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "ui/Main.h"
#include "ui/toolkit/TApplication.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr double kBound = 2.0;
constexpr int kRounds = 5;

vostrel::PathList makeFiles(const fs::path& folder, int count) {
  fs::create_directories(folder);
  std::string bytes(64, '\x55');
  bytes += '\x01';
  bytes += std::string(61, '\x22');
  vostrel::PathList paths;
  for (int i = 0; i < count; ++i) {
    // A record of its own in each file: repeats would end the run with a message box.
    for (int k = 0, n = i; k < 7; ++k, n /= 10) bytes[65 + k] = static_cast<char>('0' + n % 10);
    char name[32];
    std::snprintf(name, sizeof name, "f%05d.fil", i);
    paths.push_back(folder / name);
    std::ofstream(paths.back(), std::ios::binary) << bytes;
  }
  return paths;
}

template <class Step>
double seconds(Step&& step) {
  auto start = Clock::now();
  step();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
  int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  fs::path folder = fs::temp_directory_path() / "vostrel-window-bench";
  fs::remove_all(folder);
  vostrel::PathList paths = makeFiles(folder, count);
  fs::current_path(folder);

  TApplication application(argc, argv, applicationSettings());
  Application->Initialize();
  auto form = std::make_unique<TfrmMain>();
  form->Show();
  form->repaintNow();

  std::vector<double> bare, window, ratios;
  for (int round = 0; round < kRounds; ++round) {
    bare.push_back(seconds([&] { vostrel::ConversionRun().run(paths); }));
    // As btnSelectFilesClick does once the dialog has closed.
    window.push_back(seconds([&] {
      form->lbFileNames->clear();
      form->lblRezult->setCaption("");
      form->repaintNow();
      form->convert(paths);
    }));
    // The search that the run left going on ends before the next round's runs begin.
    form->tellLastRun();
    ratios.push_back(window.back() / bare.back());
  }
  double ratio = median(ratios);
  std::printf("%d files: window %.2f s (%.0f files/s), run alone %.2f s; window/run %.2f x "
              "(range %.2f-%.2f), bound %.1f x: %s\n",
              count, median(window), count / median(window), median(bare), ratio,
              *std::ranges::min_element(ratios), *std::ranges::max_element(ratios), kBound,
              ratio <= kBound ? "within" : "OVER");
  form.reset();
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(folder);
  return ratio <= kBound ? 0 : 1;
}
