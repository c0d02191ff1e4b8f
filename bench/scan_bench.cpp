// The scan benchmark: a tree of 200 projects of 200 maps each (40,000 map files, made by
// catsuite), catsuite scan against the floor that only walks the tree and reads every catalog
// and map header once, side by side, at one job and at the machine's cores. Only ratios mean
// anything on a shared machine. Exits 1 when the one-job ratio is off its target (1.5), or when
// more jobs are not faster on a machine with several cores.
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/format.h"

namespace fs = std::filesystem;

namespace {

void sh(const std::string& cmd) {
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "scan bench: failed: %s\n", cmd.c_str());
    std::exit(2);
  }
}

// Seconds of one run, standard output to /dev/null; exit statuses 0 and 1 are both results.
double timed(const std::vector<std::string>& argv) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int o = ::open("/dev/null", O_WRONLY);
    ::dup2(o, 1);
    std::vector<char*> a;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    ::execv(a[0], a.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
    std::fprintf(stderr, "scan bench: %s ended with status %d\n", argv[0].c_str(), status);
    std::exit(2);
  }
  return s;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: scan_bench BUILD_DIR [RUNS]\n");
    return 2;
  }
  const std::string build = fs::absolute(argv[1]).string();
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const std::string catsuite = build + "/catsuite", floor = build + "/floor_scan";
  const std::string tree = build + "/scan-tree";
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());

  if (!fs::exists(tree + "/.complete")) {
    fs::remove_all(tree);
    for (int p = 0; p < 200; ++p) {
      char name[16];
      std::snprintf(name, sizeof name, "P%03d", p);
      const std::string dir = tree + "/" + name;
      fs::create_directories(dir);
      sh(catsuite + " -C " + dir + " open PROJ.DT >/dev/null");
      sh(catsuite + " -C " + dir + " maps M 200 --width 4 --type " + std::to_string(MAP_TYPE_FIRST + p % MAP_TYPE_LAST) + " >/dev/null");
      sh(catsuite + " -C " + dir + " add PROJ.DT --all >/dev/null");
    }
    sh("touch " + tree + "/.complete");
  }

  const std::vector<std::string> floorArgs{floor, tree};
  const std::vector<std::string> one{catsuite, "scan", tree, "--jobs", "1"};
  const std::vector<std::string> all{catsuite, "scan", tree, "--jobs", std::to_string(cores)};
  timed(floorArgs);  // the tree in the page cache
  timed(one);
  std::vector<double> f, s1, sn;
  for (int i = 0; i < runs; ++i) {
    f.push_back(timed(floorArgs));
    s1.push_back(timed(one));
    sn.push_back(timed(all));
  }
  const double mf = median(f), m1 = median(s1), mn = median(sn);
  std::printf("scan of 200 projects of 200 maps (40,000 map files), median of %d runs\n", runs);
  std::printf("  floor (walk, every header read once)  %8.3f s\n", mf);
  std::printf("  catsuite scan --jobs 1                %8.3f s  ratio %.2f (target 1.5)\n", m1, m1 / mf);
  std::printf("  catsuite scan --jobs %-3u              %8.3f s  ratio %.2f (%.2fx the one-job scan)\n", cores, mn,
              mn / mf, m1 / mn);
  bool ok = m1 / mf <= 1.5;
  if (cores > 1 && mn >= m1) ok = false;
  std::printf("%s\n", ok ? "on target" : "OFF TARGET");
  return ok ? 0 : 1;
}
