// The reference beside `uda stats`: one pass over a JSON Lines file that
// parses every line with nlohmann::json and does nothing else with it.
#include <cstdio>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_json_reference FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string line;
  long objects = 0;
  while (std::getline(in, line)) {
    const nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
    objects += value.is_object() ? 1 : 0;
  }
  std::printf("%ld\n", objects);
  return 0;
}
