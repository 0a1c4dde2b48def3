// fiorc: compiles a resource script into the resource format of libfiowin.
//
//   fiorc SCRIPT.rc -o OUT.res [-I DIR]... [--depfile OUT.d]
//   fiorc SCRIPT.rc --embed -o OUT.cpp [-I DIR]... [--depfile OUT.d]
//
// Errors are reported as "file:line: what" and end the program with status 1.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "resource_writer.h"
#include "script_parser.h"
#include "source_reader.h"

namespace {

// ParseArguments hands this out only when both script and output are set; the other members may
// keep their defaults.
struct Options {
  std::filesystem::path script;
  std::filesystem::path output;
  std::optional<std::filesystem::path> depfile;
  std::vector<std::filesystem::path> includeDirs;
  bool embed = false;
};

constexpr const char* kUsage =
    "usage: fiorc SCRIPT.rc [--embed] -o OUTPUT [-I DIR]... [--depfile FILE]";

// Options may come in any order around the script. A second script, an unknown option or an option
// whose value is missing falls through to the last branch and yields nullopt. A repeated -o or
// --depfile replaces the earlier value, while -I directories add up in the order given.
std::optional<Options> ParseArguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "-o" && hasValue) {
      options.output = argv[++i];
    } else if (arg == "-I" && hasValue) {
      options.includeDirs.emplace_back(argv[++i]);
    } else if (arg == "--depfile" && hasValue) {
      options.depfile = argv[++i];
    } else if (arg == "--embed") {
      options.embed = true;
    } else if (!arg.empty() && arg[0] != '-' && options.script.empty()) {
      options.script = arg;
    } else {
      return std::nullopt;
    }
  }
  if (options.script.empty() || options.output.empty()) return std::nullopt;
  return options;
}

// Writes through a temporary file so that a failed run leaves no half output.
void WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes) {
  // The temporary lies beside the target, as in OUT.res.tmp, so the rename stays within one
  // directory.
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the stream is tested after it. A failed open, write or flush
    // leaves the stream in a failed state, and this one test catches them all.
    out.close();
    if (!out) {
      std::filesystem::remove(temporary);
      throw std::runtime_error("cannot write '" + path.string() + "'");
    }
  }
  std::filesystem::rename(temporary, path);
}

std::string EscapeForMake(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

std::string DependencyRule(const std::filesystem::path& target,
                           const std::vector<std::filesystem::path>& files) {
  std::string rule = EscapeForMake(target.string()) + ":";
  for (const auto& file : files) rule += " \\\n  " + EscapeForMake(file.string());
  return rule + "\n";
}

// Nothing is written until the whole script has been compiled, so an error in it leaves an earlier
// output untouched. The rule is written last, and reader.Files() is asked only after Read has run.
int Compile(const Options& options) {
  fiorc::SourceReader reader(options.includeDirs);
  std::vector<fiorc::Token> tokens = reader.Read(options.script);
  fiorc::ResourceScript script = fiorc::ParseScript(tokens);
  std::vector<unsigned char> resources = fiorc::WriteResources(script);
  std::string output = options.embed ? fiorc::WriteEmbeddingSource(resources)
                                     : std::string(resources.begin(), resources.end());
  WriteFileAtomically(options.output, output);
  if (options.depfile) {
    WriteFileAtomically(*options.depfile, DependencyRule(options.output, reader.Files()));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Options> options = ParseArguments(argc, argv);
  if (!options) {
    std::fprintf(stderr, "fiorc: %s\n", kUsage);
    return 1;
  }
  try {
    // CompileError derives from std::exception and has to be caught first. Its text already begins
    // with file and line, so it is printed without the program's name.
    return Compile(*options);
  } catch (const fiorc::CompileError& error) {
    std::fprintf(stderr, "%s\n", error.what());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "fiorc: %s\n", error.what());
  }
  return 1;
}
