// The benchmark: whole piped sessions of catmnt against the C floor programs, run side by side
// in one run (these machines are shared and noisy: only ratios mean anything), on projects that
// catsuite builds. Checks that each floor leaves the same project file and the same console
// bytes as catmnt, prints the ratios and peak RSS, and exits 1 when anything is off its target.
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string build;  // the folder of catmnt, catsuite and the floors
std::string work;   // where the projects are made

std::string readAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}
void writeAll(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
}

void sh(const std::string& cmd) {
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "bench: failed: %s\n", cmd.c_str());
    std::exit(2);
  }
}

struct Run {
  double seconds = 0;
  long rssKb = 0;
};

// One whole session: the program in the folder, standard input from the script, standard
// output to a file.
Run spawn(const std::string& program, const std::string& dir, const std::string& script, const std::string& out) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    const int in = ::open(script.c_str(), O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  struct rusage ru{};
  ::wait4(pid, &status, 0, &ru);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {-1, status};
  return {std::chrono::duration<double>(end - start).count(), ru.ru_maxrss};
}

// The sessions are started by a small process forked at the very start: a child counts the
// pages of the process it was forked from until its exec, and this one stays small.
int toSpawner = -1, fromSpawner = -1;

void startSpawner() {
  int req[2], rep[2];
  if (::pipe(req) != 0 || ::pipe(rep) != 0) std::exit(2);
  if (::fork() == 0) {
    ::close(req[1]);
    ::close(rep[0]);
    FILE* in = ::fdopen(req[0], "r");
    char line[4096];
    while (std::fgets(line, sizeof line, in) != nullptr) {
      std::string l(line);
      l.pop_back();
      std::string f[4];
      for (int i = 0, at = 0; i < 4; ++i) {
        const size_t tab = l.find('\t', static_cast<size_t>(at));
        f[i] = l.substr(static_cast<size_t>(at), tab == std::string::npos ? std::string::npos : tab - static_cast<size_t>(at));
        at = tab == std::string::npos ? static_cast<int>(l.size()) : static_cast<int>(tab) + 1;
      }
      const Run r = spawn(f[0], f[1], f[2], f[3]);
      char answer[64];
      const int n = std::snprintf(answer, sizeof answer, "%.9f %ld\n", r.seconds, r.rssKb);
      if (::write(rep[1], answer, static_cast<size_t>(n)) != n) ::_exit(2);
    }
    ::_exit(0);
  }
  ::close(req[0]);
  ::close(rep[1]);
  toSpawner = req[1];
  fromSpawner = rep[0];
}

Run session(const std::string& program, const std::string& dir, const std::string& script, const std::string& out) {
  const std::string req = program + "\t" + dir + "\t" + script + "\t" + out + "\n";
  if (::write(toSpawner, req.data(), req.size()) != static_cast<ssize_t>(req.size())) std::exit(2);
  std::string answer;
  char c;
  while (::read(fromSpawner, &c, 1) == 1 && c != '\n') answer += c;
  Run r;
  std::sscanf(answer.c_str(), "%lf %ld", &r.seconds, &r.rssKb);
  if (r.seconds < 0) {
    std::fprintf(stderr, "bench: %s ended with status %ld\n", program.c_str(), r.rssKb);
    std::exit(2);
  }
  return r;
}

struct Workload {
  std::string name;
  std::string dir;
  std::string floor;
  std::string script;
  std::string projectBefore;  // a copy of the project file each run starts from; empty: an empty file
  double target;              // catmnt / floor
};

struct Result {
  double catmnt = 0, floor = 0;
  long rss = 0, floorRss = 0;
  bool same = true;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

Result measure(const Workload& w, int runs) {
  const std::string project = w.dir + "/PROJ.DT";
  auto reset = [&]() {
    if (w.projectBefore.empty()) {
      writeAll(project, "");
    } else {
      fs::copy_file(w.projectBefore, project, fs::copy_options::overwrite_existing);
    }
  };
  std::vector<double> a, b;
  Result r;
  // A first run of each warms the page cache; its files are the ones compared.
  reset();
  session(build + "/catmnt", w.dir, w.script, work + "/out-catmnt");
  fs::copy_file(project, work + "/file-catmnt", fs::copy_options::overwrite_existing);
  reset();
  session(build + "/" + w.floor, w.dir, w.script, work + "/out-floor");
  // Compared one file at a time, so that the benchmark itself stays small in memory: a child
  // that it starts counts its pages until the exec.
  r.same = readAll(project) == readAll(work + "/file-catmnt");
  r.same = r.same && readAll(work + "/out-catmnt") == readAll(work + "/out-floor");
  for (int i = 0; i < runs; ++i) {
    // Side by side, in turns, so that the machine's load falls on both alike.
    for (int k = 0; k < 2; ++k) {
      const bool catmntFirst = (i + k) % 2 == 0;
      reset();
      const Run run = catmntFirst ? session(build + "/catmnt", w.dir, w.script, work + "/out-catmnt")
                                  : session(build + "/" + w.floor, w.dir, w.script, work + "/out-floor");
      (catmntFirst ? a : b).push_back(run.seconds);
      long& rss = catmntFirst ? r.rss : r.floorRss;
      rss = std::max(rss, run.rssKb);
    }
  }
  r.catmnt = median(a);
  r.floor = median(b);
  return r;
}

std::string script(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// A project folder made by catsuite, with a healthy auxiliary file.
std::string project(const std::string& name) {
  const std::string dir = work + "/" + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  sh(build + "/catsuite -C " + dir + " open PROJ.DT");
  writeAll(dir + "/PROJ.AX", std::string(512, '\0'));
  return dir;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench BUILD_DIR [RUNS]\n");
    return 2;
  }
  startSpawner();
  build = fs::absolute(argv[1]).string();
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  work = build + "/bench-work";
  fs::create_directories(work);

  std::printf("making the projects (catsuite) ...\n");
  std::fflush(stdout);
  const int imports = 30000, maps = 32766;
  char n[32];
  {
    std::vector<std::string> adds;
    for (int i = 0; i < imports; ++i) {
      std::snprintf(n, sizeof n, "2 N%07d", i);
      adds.push_back(n);
    }
    adds.push_back("1");
    writeAll(work + "/import.txt", script(adds));
  }
  const std::string exact = project("import-exact"), lower = project("import-lower"), big = project("catalog");
  sh(build + "/catsuite -C " + exact + " maps N " + std::to_string(imports));
  sh(build + "/catsuite -C " + lower + " maps N " + std::to_string(imports) + " --lower");
  sh(build + "/catsuite -C " + big + " catalog PROJ.DT " + std::to_string(maps) + " --force");  // over the empty one of open
  const std::string catalog = work + "/catalog.dt";
  fs::copy_file(big + "/PROJ.DT", catalog, fs::copy_options::overwrite_existing);
  writeAll(work + "/list.txt", "4\n1\n");
  writeAll(work + "/delete.txt", "5 M00000\n1\n");
  {
    std::mt19937 rng(11);
    std::vector<std::string> finds;
    for (int i = 0; i < 10000; ++i) {
      const unsigned k = rng() % maps;
      std::snprintf(n, sizeof n, rng() % 10 == 0 ? "3 X%05u" : "3 M%05u", k);  // one in ten is missing
      finds.push_back(n);
    }
    finds.push_back("1");
    writeAll(work + "/find.txt", script(finds));
  }

  const std::vector<Workload> loads{
      {"import of 30,000 new maps", exact, "floor_import", work + "/import.txt", "", 2.0},
      {"import, map files in lower case", lower, "floor_import", work + "/import.txt", "", 2.0},
      {"LIST of 32,766 maps", big, "floor_list", work + "/list.txt", catalog, 1.2},
      {"10,000 FINDs in 32,766 maps", big, "floor_find", work + "/find.txt", catalog, 2.0},
      {"DELETE of the first of 32,766", big, "floor_delete", work + "/delete.txt", catalog, 2.0},
  };
  bool good = true;
  std::vector<Result> results;
  std::printf("%-34s %10s %10s %7s %7s %12s %12s\n", "workload", "catmnt s", "floor s", "ratio", "target", "catmnt RSS",
              "floor RSS");
  for (const Workload& w : loads) {
    const Result r = measure(w, runs);
    results.push_back(r);
    const double ratio = r.catmnt / r.floor;
    const bool ok = ratio <= w.target && r.same && r.rss < 6 * 1024;
    good = good && ok;
    std::printf("%-34s %10.4f %10.4f %7.2f %7.1f %9.1f MB %9.1f MB  %s%s\n", w.name.c_str(), r.catmnt, r.floor, ratio,
                w.target, r.rss / 1024.0, r.floorRss / 1024.0, ok ? "ok" : "OFF TARGET",
                r.same ? "" : " (files or console bytes differ from the floor's)");
    std::fflush(stdout);
  }
  const double lowerRatio = results[1].catmnt / results[0].catmnt;
  const bool lowerOk = lowerRatio <= 1.3;
  good = good && lowerOk;
  std::printf("%-34s %10s %10s %7.2f %7.1f %12s %12s  %s\n", "lower case / exact case (catmnt)", "", "", lowerRatio, 1.3,
              "", "", lowerOk ? "ok" : "OFF TARGET");
  std::printf("peak RSS target: under 6 MB for every catmnt session; median of %d runs each, side by side\n", runs);
  return good ? 0 : 1;
}
