// lumbrio-command-list [--check FILE]
// Prints the command table as the front end reads it; with --check, compares
// FILE with it instead and fails, printing the expected text, when they differ.
#include "apps/desktop/main/bridge/command_list.h"
#include "apps/desktop/main/bridge/command_table.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>

int main(int argc, char** argv) {
  const std::string expected = lumbrio::bridge::command_list_json(lumbrio::bridge::command_table());
  if (argc == 1) {
    std::cout << expected;
    return 0;
  }
  if (argc != 3 || std::string_view(argv[1]) != "--check") {
    std::cerr << "usage: lumbrio-command-list [--check FILE]\n";
    return 2;
  }
  std::ifstream file(argv[2]);
  std::stringstream text;
  text << file.rdbuf();
  if (file && text.str() == expected) return 0;
  std::cerr << argv[2] << " disagrees with the command table; it should read (lumbrio-command-list > "
            << argv[2] << "):\n"
            << expected;
  return 1;
}
