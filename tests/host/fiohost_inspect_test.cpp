// fiohost format and info, and how every command reports what it cannot do.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "fiohost_sandbox.h"

namespace {

namespace fs = std::filesystem;

// Reads the four bytes from at on, most significant first, as PNG stores its numbers: 00 00 00 20
// gives 32. The caller must make sure that at + 3 is inside the vector. The bytes are widened to
// uint32_t before the shift, because a byte of 0x80 or more shifted by 24 would not fit a signed
// int.
uint32_t BigEndian32(const std::vector<uint8_t>& bytes, size_t at) {
  return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
         (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

// What a PNG file's chunks say, read without the module.
struct PngFacts {
  uint32_t width = 0, height = 0;
  int depth = 0, colorType = 0, interlace = 0;
  // Stays 0 when the file has no PLTE chunk.
  int paletteEntries = 0;
  bool hasTrns = false;
  bool trnsHasZeroAlpha = false;  // a palette entry that is fully transparent
};

// Takes the header fields from fixed offsets. The signature fills 8 bytes, and the length and type
// of the first chunk 8 more, so the IHDR data starts at 16: width at 16, height at 20, depth at
// 24, colour type at 25, interlace at 28. The file must therefore be a PNG of at least 29 bytes.
PngFacts ReadFacts(const std::vector<uint8_t>& file) {
  PngFacts facts;
  facts.width = BigEndian32(file, 16);
  facts.height = BigEndian32(file, 20);
  facts.depth = file[24];
  facts.colorType = file[25];
  facts.interlace = file[28];
  // Walks the chunks from the first one after the signature. A chunk is its data plus 12 bytes for
  // length, type and CRC, so the 13-byte IHDR at 8 leads to the next chunk at 33.
  for (size_t at = 8; at + 8 <= file.size();) {
    uint32_t length = BigEndian32(file, at);
    std::string type(file.begin() + at + 4, file.begin() + at + 8);
    // PLTE and tRNS must come before the image data, so nothing of interest follows.
    if (type == "IDAT") break;
    // A palette entry is three bytes, red, green and blue.
    if (type == "PLTE") facts.paletteEntries = static_cast<int>(length / 3);
    if (type == "tRNS") {
      facts.hasTrns = true;
      // The bytes are alpha values only in a palette image; for grey and RGB they are the samples
      // of one colour. The caller therefore uses this flag for indexed files alone.
      for (uint32_t i = 0; i < length; ++i) facts.trnsHasZeroAlpha |= file[at + 8 + i] == 0;
    }
    at += 12 + length;
  }
  return facts;
}

// The host data type of each PNG colour type and depth.
uint32_t ExpectedDataType(const PngFacts& f) {
  // Depth matters only for grey and palette images. Grey of 1 bit has a type of its own, and 2, 4,
  // 8 and 16 bits share 32, as does grey with alpha. RGB is 2 with or without alpha. A palette of
  // 8 bits is 4, and smaller ones are 8.
  switch (f.colorType) {
    case 0:
      return f.depth == 1 ? 64 : 32;
    case 2:
    case 6:
      return 2;
    case 3:
      return f.depth == 8 ? 4 : 8;
    case 4:
      return 32;
  }
  // No case above returns 0, so an unexpected colour type makes the comparison in the test fail.
  return 0;
}

// Splits lines of the form "name: value" at the first colon, so a later colon stays in the value.
// For "width: 32" the colon is at 5 and the value starts at 7, past the space. A name with nothing
// after its colon gets an empty value. Each line needs a colon.
std::map<std::string, std::string> ParseFields(const std::string& text) {
  std::map<std::string, std::string> fields;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    size_t colon = line.find(':');
    std::string value = colon + 1 < line.size() ? line.substr(colon + 2) : "";
    fields[line.substr(0, colon)] = value;
  }
  return fields;
}

// The first word of a value: the number without its note.
std::string Number(const std::string& value) { return value.substr(0, value.find(' ')); }

using FiohostInspectTest = FiohostTest;

// The output is compared whole, so the order of the fields and their number are fixed as well as
// their values.
TEST_F(FiohostInspectTest, FormatPrintsTheFormatInfoRecord) {
  EXPECT_EQ(RunOk({"format"}),
            "infoVersion: 303\ninfoVersion2: 303\npresetLong4: 1\npresetLong8: 1\n"
            "presetLong12: 0\npresetLong16: 1\npresetLong20: 0\npresetLong24: 0\n"
            "extension: PNG\nformatName: Portable Network Graphics\npresetLong80: 1\n"
            "presetLong84: 0\npresetLong88: 0\npresetWord92: 40\n");
}

TEST_F(FiohostInspectTest, InfoDescribesPngSuiteFiles) {
  // The names follow PngSuite's scheme, in which the digit after the fourth letter is the colour
  // type. Types 0, 2, 3, 4 and 6 all occur, both interlaced and not, and with and without a tRNS
  // chunk.
  for (const char* name : {"basn0g01.png", "basi0g16.png", "basn2c16.png", "basn3p04.png",
                           "basn3p08.png", "basn4a08.png", "basi6a16.png", "tbbn3p08.png",
                           "tbrn2c08.png", "tbbn0g04.png", "s01i3p01.png"}) {
    SCOPED_TRACE(name);
    std::string path = Suite(name);
    PngFacts facts = ReadFacts(ReadFile(path));
    std::map<std::string, std::string> f = ParseFields(RunOk({"info", path}));
    EXPECT_EQ(f["filePath"], fs::absolute(path).string());
    EXPECT_EQ(f["fileSize"], std::to_string(fs::file_size(path)));
    EXPECT_EQ(f["width"], std::to_string(facts.width));
    EXPECT_EQ(f["height"], std::to_string(facts.height));
    EXPECT_EQ(Number(f["dataType"]), std::to_string(ExpectedDataType(facts)));
    // Of PNG's colour types 0, 2, 3, 4 and 6, the last two carry an alpha channel.
    EXPECT_EQ(f["hasAlpha"], facts.colorType >= 4 ? "1" : "0");
    EXPECT_EQ(f["interlaced"], facts.interlace ? "1" : "0");
    EXPECT_EQ(f["readable"], "1");
    EXPECT_EQ(f["extensionSize"], "2060");
    bool indexed = facts.colorType == 3;
    // rfind with position 0 can match only at the start, so this tests a prefix and ignores what
    // the field says after it.
    EXPECT_EQ(
        f["palette"].rfind(indexed ? std::to_string(facts.paletteEntries) + " entries" : "none", 0),
        0u)
        << f["palette"];
    // An image without a palette counts as having one colour. With a tRNS chunk the expected count
    // is the full colorCount, even if the chunk lists fewer entries than the palette has.
    int colorCount = indexed ? facts.paletteEntries : 1;
    int count = facts.hasTrns ? colorCount : 0;
    EXPECT_EQ(
        f["transparency"].rfind(
            "count " + std::to_string(count) + ", colorCount " + std::to_string(colorCount), 0),
        0u)
        << f["transparency"];
    // For grey and RGB a tRNS chunk names one transparent colour, so its presence is enough. A
    // palette image needs an entry whose alpha is exactly 0; partial transparency gives no
    // transparent colour.
    bool transparentColor = facts.hasTrns && (!indexed || facts.trnsHasZeroAlpha);
    EXPECT_EQ(f["transparentColorValid"], transparentColor ? "1" : "0");
  }
}

TEST_F(FiohostInspectTest, InfoJsonIsOneObjectWithThePlainFields) {
  if (!HavePil()) GTEST_SKIP() << "python3 is needed to check the JSON";
  std::string path = Suite("tbbn3p08.png");
  std::map<std::string, std::string> plain = ParseFields(RunOk({"info", path}));
  std::string json = RunOk({"info", path, "--json"});
  // The JSON goes through a file because the script opens the path given as its first argument.
  WriteFile("info.json", std::vector<uint8_t>(json.begin(), json.end()));
  // Python loads the object and prints its keys, then what palette and transparency hold.
  std::string summary = RunPython(
      "import json,sys\n"
      "d=json.load(open(sys.argv[1]))\n"
      "print(' '.join(d))\n"
      "print(len(d['palette']), all(len(e)==3 for e in d['palette']))\n"
      "t=d['transparency']\n"
      "print(t['count'], t['colorCount'], len(t['entries']), "
      "all(e['opacity']==255 for e in t['entries']))\n"
      "print(d['width'], d['dataType'], d['filePath'])\n",
      {Work("info.json")});
  // The script prints four lines, read here in the same order: the key names, the palette, the
  // transparency table, and three plain values.
  std::istringstream lines(summary);
  std::string names, paletteLine, tableLine, valuesLine;
  std::getline(lines, names);
  std::getline(lines, paletteLine);
  std::getline(lines, tableLine);
  std::getline(lines, valuesLine);
  std::istringstream jsonNames(names);
  std::map<std::string, std::string> seen;
  // Using the subscript is enough to enter the name in the map; the value stays empty and is not
  // used.
  for (std::string n; jsonNames >> n;) seen[n];
  EXPECT_EQ(seen.size(), plain.size());
  // Together with the equal sizes this shows that both forms have the same set of names: none is
  // missing, and none is extra.
  for (const auto& [name, value] : plain) EXPECT_EQ(seen.count(name), 1u) << name;
  std::string entries = plain["palette"].substr(0, plain["palette"].find(' '));
  EXPECT_EQ(paletteLine, entries + " True");
  // count, colorCount and the length of the entries array must all equal the size of the palette,
  // and True says that all the opacities are 255.
  EXPECT_EQ(tableLine, entries + " " + entries + " " + entries + " True");
  EXPECT_EQ(valuesLine, plain["width"] + " " + Number(plain["dataType"]) + " " + plain["filePath"]);
}

// An RGB image of 17 x 17 different colours: too many for either indexed type.
std::vector<uint8_t> ManyColours() {
  // 17 x 17 is 289 pixels, just over the 256 that an 8-bit index can tell apart.
  PnmImage image;
  image.kind = ImageKind::kRgb;
  image.width = image.height = 17;
  for (uint32_t i = 0; i < 17 * 17; ++i) {
    // Red and green together hold the pixel number, so no two pixels are alike: pixel 0 is (0, 0,
    // 7) and pixel 256 is (0, 1, 7). The constant blue gives the very first pixel a colour, which
    // is why the gray8 refusal below names pixel (0, 0).
    image.samples.insert(image.samples.end(), {uint8_t(i), uint8_t(i >> 8), 7});
  }
  return FormatPam(image);
}

// Every fault a user meets, each once, with the one line that reports it: the
// file first, then what went wrong, in the same words in every command.
TEST_F(FiohostInspectTest, FailuresEndWithOneLineAndTheirStatus) {
  WriteFile("notes.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
  std::vector<uint8_t> png = ReadFile(Suite("basn2c08.png"));
  WriteFile("a.png", png);
  WriteFile("half.png", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2));
  WriteFile("bad.pam", {'P', '7', '\n', 'X', '\n'});
  WriteFile("rose.ppm", {'P', '6', ' ', '2', ' ', '1', ' ', '2', '5', '5', '\n', 0, 0, 0, 9, 8, 7});
  WriteFile("many.pam", ManyColours());
  std::vector<uint8_t> ramp = {'P', '5', ' ', '1', '7', ' ', '1', ' ', '2', '5', '5', '\n'};
  for (uint8_t level = 0; level < 17; ++level) ramp.push_back(uint8_t(level * 15));
  WriteFile("ramp.pgm", ramp);
  WriteFile("bw.pbm", {'P', '4', ' ', '4', ' ', '1', '\n', 0x50});
  fs::create_directory(Work("folder"));
  fs::create_hard_link(Work("a.png"), Work("link.png"));
  const std::string fiowin = FIOWIN_PATH;
  const std::string module = (fs::path(FIOHOST_PATH).parent_path() / "PNG32.fio").string();
  // Windows directories that are not there: one below a file, one in a missing chain.
  const std::string unwritable = Work("notes.txt") + "/windows";
  const std::string missing = Work("no/such/windows");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string line;
    std::string shellPrefix = "";
  };
  const Case cases[] = {
      {{"frobnicate"}, 2, "fiohost: unknown command 'frobnicate' (see 'fiohost help')"},
      {{"info"}, 2, "fiohost: info: missing arguments (see 'fiohost info --help')"},
      {{"format", "extra"}, 2, "fiohost: format: unexpected argument 'extra'"},
      {{"info", "a.png", "--xml"}, 2, "fiohost: info: unknown option '--xml'"},
      {{"rows", "a.png", "--mask", "0x1g"},
       2,
       "fiohost: --mask: expected a 32-bit mask in decimal or 0x hex, not '0x1g'"},
      {{"info", "missing.png"}, 2, "fiohost: missing.png: cannot open: no such file"},
      {{"write", "missing.pam", "o.png"}, 2, "fiohost: missing.pam: cannot open: no such file"},
      {{"read", "folder", "o.pam"}, 2, "fiohost: folder: cannot open: is a directory"},
      {{"read", "a.png", "folder"}, 2, "fiohost: folder: cannot write: is a directory"},
      // A dialog's picture goes out the way every output does, before the dialog shows.
      {{"props", "a.png", "--screenshot", "folder"},
       2,
       "fiohost: folder: cannot write: is a directory"},
      {{"options", "--screenshot", "no/shot.png"},
       2,
       "fiohost: no/shot.png: cannot write: no such folder"},
      {{"props", "a.png", "--screenshot", "./a.png"},
       2,
       "fiohost: ./a.png: is the input file; name another output"},
      {{"props", "a.png", "--screenshot", "link.png"},
       2,
       "fiohost: link.png: is the input file; name another output"},
      {{"options", "--screenshot", module},
       2,
       "fiohost: " + module + ": is the module; name another output"},
      {{"convert", "a.png", module},
       2,
       "fiohost: " + module + ": is the module; name another output"},
      {{"info", "notes.txt"},
       1,
       "fiohost: notes.txt: not a PNG file: it does not begin with the PNG signature"},
      {{"convert", "rose.ppm", "o.png"},
       1,
       "fiohost: rose.ppm: not a PNG file: it does not begin with the PNG signature "
       "(it is a netpbm image: 'fiohost write' takes it)"},
      {{"write", "a.png", "o.png"},
       2,
       "fiohost: a.png: a PNG file, not a PAM or PNM file ('fiohost convert' takes a PNG)"},
      // The file breaks off inside its only IDAT chunk, before any row.
      {{"read", "half.png", "o.pam"},
       1,
       "fiohost: half.png: the file ends at byte 72 inside chunk IDAT, holding 0 of its 32 rows"},
      {{"rows", "half.png"},
       1,
       "fiohost: half.png: the file ends at byte 72 inside chunk IDAT, holding 0 of its 32 rows"},
      {{"convert", "a.png", "./a.png"},
       2,
       "fiohost: ./a.png: is the input file; name another output"},
      {{"write", "bad.pam", "o.png"}, 2, "fiohost: bad.pam: unknown header line 'X'"},
      {{"write", "-", "o.png"},
       2,
       "fiohost: standard input: unknown header line 'X'",
       "exec <bad.pam;"},
      {{"write", "rose.ppm", "o.png", "--type", "bw1"},
       2,
       "fiohost: rose.ppm: pixel (1, 0) has colour; bw1 takes grey images only "
       "(write it as rgb24, rgb16, index8 or index4)"},
      {{"write", "many.pam", "o.png", "--type", "gray8"},
       2,
       "fiohost: many.pam: pixel (0, 0) has colour; gray8 takes grey images only "
       "(write it as rgb24 or rgb16)"},
      {{"write", "many.pam", "o.png", "--type", "index8"},
       2,
       "fiohost: many.pam: the image has more than 256 colours, too many for index8 "
       "(write it as rgb24 or rgb16)"},
      {{"write", "ramp.pgm", "o.png", "--type", "index4"},
       2,
       "fiohost: ramp.pgm: the image has more than 16 colours, too many for index4 "
       "(write it as rgb24, rgb16, gray8, index8 or bw1)"},
      // Black and white are the colours read shows; none between stands for white.
      {{"write", "bw.pbm", "o.png", "--transparent", "010101"},
       2,
       "fiohost: --transparent: 010101 is not a colour of a black-and-white image: 000000 "
       "(black) or FFFFFF (white)"},
      {{"write", "ramp.pgm", "o.png", "--type", "bw1", "--transparent", "7f7f7f"},
       2,
       "fiohost: --transparent: 7F7F7F is not a colour of a black-and-white image: 000000 "
       "(black) or FFFFFF (white)"},
      {{"write", "x.pam", "o.png", "--type", "rgb48"},
       2,
       "fiohost: --type: 'rgb48' is not one of rgb24, rgb16, gray8, index8, index4, bw1"},
      {{"--module", "nothing.fio", "format"},
       2,
       "fiohost: nothing.fio: no such module file; name the module with --module PATH"},
      {{"--module", "notes.txt", "format"},
       2,
       "fiohost: notes.txt: cannot load it as a module: not one built for this system, "
       "or a library it needs is missing"},
      {{"--module", fiowin, "format"},
       2,
       "fiohost: " + fiowin + ": not a format module: it has no export tfDLLGetFileFmtNum"},
      {{"settings", "Colour=1"},
       2,
       "fiohost: settings: unknown key 'Colour' (the keys are Interlace, Description, Speed, "
       "BkgndRed, BkgndGreen, BkgndBlue, Threads)"},
      {{"settings", "Threads=9"}, 2, "fiohost: settings: Threads takes 0 to 8, not '9'"},
      {{"settings", "Threads=-1"}, 2, "fiohost: settings: Threads takes 0 to 8, not '-1'"},
      {{"settings", "Threads=two"}, 2, "fiohost: settings: Threads takes 0 to 8, not 'two'"},
      // A Windows directory named by FIO_WINDIR is used as it is, never made.
      {{"settings", "Speed=1"},
       2,
       "fiohost: " + unwritable + ": no such folder; FIO_WINDIR must name an existing one",
       "FIO_WINDIR=" + ShellQuote(unwritable)},
      {{"settings"},
       2,
       "fiohost: " + missing + ": no such folder; FIO_WINDIR must name an existing one",
       "FIO_WINDIR=" + ShellQuote(missing)},
      {{"options", "--description", "Lost"},
       2,
       "fiohost: " + missing + ": no such folder; FIO_WINDIR must name an existing one",
       "FIO_WINDIR=" + ShellQuote(missing)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args.back() : ""));
    ProcessResult result = Run(c.args, c.shellPrefix);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.line + "\n");
  }
  EXPECT_FALSE(fs::exists(Work("o.pam")));
  EXPECT_FALSE(fs::exists(Work("o.png")));
  EXPECT_FALSE(fs::exists(Work("no")));
}

// Root opens every file, so the fault is shown to a user without privileges.
TEST_F(FiohostInspectTest, AnUnreadableFileIsDeniedInTheSameWordsEverywhere) {
  // The returned text goes before the command, as a shell prefix does, and makes it run as that
  // user.
  const std::string user = AsUnprivilegedUser();
  WriteFile("locked.png", ReadFile(Suite("basn2c08.png")));
  fs::permissions(Work("locked.png"), fs::perms::none);
  for (const char* command : {"info", "write"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args = {command, "locked.png"};
    // write takes an output as well as an input. The locked file is a PNG, which write would
    // refuse in other words if it could read it, so the expected message also shows that opening
    // comes first.
    if (std::string(command) == "write") args.push_back("o.png");
    ProcessResult result = Run(args, user);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "fiohost: locked.png: cannot open: permission denied\n");
  }
}

// Image data whose deflate stream carries one row of rowBytes zeros and its
// filter byte, padded with zeros after the stream to dataBytes.
std::vector<uint8_t> FirstRowOnly(size_t rowBytes, size_t dataBytes) {
  std::vector<uint8_t> row(rowBytes + 1);
  std::vector<uint8_t> data(compressBound(uLong(row.size())));
  uLongf length = uLongf(data.size());
  EXPECT_EQ(compress(data.data(), &length, row.data(), uLong(row.size())), Z_OK);
  data.resize(std::max<size_t>(length, dataBytes));
  return data;
}

// A PNG of a few bytes: the header of an image of width x height pixels of a
// colour type, an image data chunk of data, and the end.
std::vector<uint8_t> HeaderOnlyPng(uint32_t width, uint32_t height, uint8_t colorType,
                                   const std::vector<uint8_t>& data = {}) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  auto chunk = [&](const char* type, std::vector<uint8_t> data) {
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(uint8_t(data.size() >> shift));
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    uint32_t crc = static_cast<uint32_t>(crc32(0, png.data() + start, uInt(png.size() - start)));
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(uint8_t(crc >> shift));
  };
  std::vector<uint8_t> header;
  for (uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(uint8_t(value >> shift));
  }
  header.insert(header.end(), {8, colorType, 0, 0, 0});
  chunk("IHDR", header);
  chunk("IDAT", data);
  chunk("IEND", {});
  return png;
}

// A file of a hundred bytes takes neither the machine's memory nor its time:
// the host's image is committed only as rows arrive, and refused before any
// of it is taken when the machine could not hold it.
TEST_F(FiohostInspectTest, AHeaderThatPromisesAHugeImageTakesNoMemory) {
  const uint64_t memory = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGE_SIZE));
  const std::string machine =
      "more than the " + std::to_string(memory / 1000000) + " MB of memory this machine has";
  auto unread = [](int height) {
    return "its image data holds only 0 of its " + std::to_string(height) + " rows";
  };
  // 65536 x 65536 RGBA: 16 GiB, of colour rows and of alpha.
  const uint64_t rgba65536 = uint64_t(65536) * 65536 * 4;
  const struct {
    const char* name;
    std::vector<uint8_t> png;
    int status;
    std::string what;
  } cases[] = {
      {"rgba65536.png", HeaderOnlyPng(65536, 65536, 6), rgba65536 > memory ? 2 : 1,
       rgba65536 > memory ? "its image of 65536 x 65536 pixels needs 17180 MB, " + machine
                          : unread(65536)},
      {"rgb20000.png", HeaderOnlyPng(20000, 20000, 2), 1, unread(20000)},
      {"rgba1000000.png", HeaderOnlyPng(1000000, 1000000, 6), 2,
       "its image of 1000000 x 1000000 pixels needs 4000000 MB, " + machine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(c.name, c.png);
    ProcessResult result = Run({"convert", c.name, "o.png"});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, "fiohost: " + std::string(c.name) + ": " + c.what + "\n");
    EXPECT_FALSE(fs::exists(Work("o.png")));
  }
}

// An image larger than the memory the process may have is named with its size.
TEST_F(FiohostInspectTest, AnImageTooLargeForMemoryIsNamedWithItsSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
  // 20000 x 20000 RGB: 1.2 GB of rows, from image data long enough to carry them.
  WriteFile("huge.png", HeaderOnlyPng(20000, 20000, 2,
                                      FirstRowOnly(60000, uint64_t{20000} * 60001 / 1032 + 1)));
  ProcessResult result = Run({"convert", "huge.png", "o.png"}, "ulimit -v 800000;");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            "fiohost: huge.png: not enough memory for its image of 20000 x 20000 pixels "
            "(1200 MB)\n");
#endif
}

// Every command that reads decides what it can hold before it takes memory for
// rows or the image, so that under a limit of 400 MB of address space none
// meets it but by the memory it was refused: the file, the size and the need.
TEST_F(FiohostInspectTest, EveryReadingCommandDecidesWhatItCanHoldBeforeTakingMemory) {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer reserves more address space than a limit allows: the
  // decisions are the same without one, and no memory is denied.
  const bool limited = false;
#else
  const bool limited = true;
#endif
  const uint64_t memory = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGE_SIZE));
  const std::string machine =
      ", more than the " + std::to_string(memory / 1000000) + " MB of memory this machine has";
  auto megabytes = [](uint64_t bytes) { return std::to_string((bytes + 999999) / 1000000); };
  // The widest RGBA image a 32-bit module reads, as tall as PNG allows, in 71 bytes.
  const uint64_t width = 536870904, height = 2147483647;
  WriteFile("tall.png", HeaderOnlyPng(uint32_t(width), uint32_t(height), 6));
  const std::string tall = "its image of 536870904 x 2147483647 pixels";
  // read holds a colour row, its samples and a PAM row; rows --hex a line of hex.
  const uint64_t readBytes = width * (3 + 3 + 4), hexBytes = 2 * width * 3 + 32;
  const std::string unread = "its image data holds only 0 of its 2147483647 rows";
  // 70000000 x 1 RGBA: rows of 280 MB, more than the module's row memory
  // holds four of, from image data that carries one.
  WriteFile("wide.png", HeaderOnlyPng(70000000, 1, 6, FirstRowOnly(280000000, 0)));
  const std::string rowMemory =
      "the module has not enough memory for the rows of its image of 70000000 x 1 pixels: it "
      "holds at most 1074 MB of rows";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string what;  // after "fiohost: FILE: "
  } cases[] = {
      {{"read", "tall.png", "o.pam"},
       readBytes > memory ? 2 : 1,
       readBytes > memory ? "reading " + tall + " needs " + megabytes(readBytes) + " MB" + machine
                          : unread},
      {{"rows", "tall.png", "--hex"},
       hexBytes > memory ? 2 : 1,
       hexBytes > memory ? "reading " + tall + " needs " + megabytes(hexBytes) + " MB" + machine
                         : unread},
      {{"rows", "tall.png"}, 1, unread},
      {{"convert", "tall.png", "o.png"},
       2,
       tall + " needs " + megabytes(width * height * 4) + " MB" + machine},
      {{"props", "tall.png"}, 0, ""},
      {{"rows", "wide.png"}, 1, rowMemory},
      // The read's rows fit the machine, not the limit.
      {{"read", "wide.png", "o.pam"},
       limited ? 2 : 1,
       limited ? "not enough memory for reading its image of 70000000 x 1 pixels (700 MB)"
               : rowMemory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    ProcessResult result = Run(c.args, limited ? "ulimit -v 400000;" : "");
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.what.empty() ? "" : "fiohost: " + c.args[1] + ": " + c.what + "\n");
  }
  EXPECT_FALSE(fs::exists(Work("o.pam")));
  EXPECT_FALSE(fs::exists(Work("o.png")));
}

TEST_F(FiohostInspectTest, UsageGoesToStandardErrorWithoutACommandAndToOutputOnHelp) {
  ProcessResult bare = Run({});
  EXPECT_EQ(bare.status, 2);
  EXPECT_EQ(bare.err.rfind("usage: fiohost [--module PATH] COMMAND ...\n", 0), 0u);
  ProcessResult help = Run({"help"});
  EXPECT_EQ(help.status, 0);
  // Both ways print the same text; only the stream and the status differ, because a missing
  // command is an error and a request for help is not.
  EXPECT_EQ(help.out, bare.err);
  for (const char* command : {"format", "info", "read", "rows", "write", "convert", "settings"}) {
    // The line break and two spaces tie the match to an entry of the command list, so a name that
    // merely occurs in a sentence does not count.
    EXPECT_NE(help.out.find(std::string("\n  ") + command), std::string::npos) << command;
  }
}

TEST_F(FiohostInspectTest, EachCommandExplainsItselfOnHelp) {
  // Each command's help names its options; they run nothing, not even with bad arguments.
  struct Case {
    const char* command;
    std::vector<std::string> mentions;
  };
  const Case cases[] = {
      {"format", {"FormatInfoRecord"}},
      {"info", {"--json"}},
      {"read", {"PAM", "'-': standard output"}},
      {"rows", {"--mask", "0x80000007", "--hex", "CRC-32"}},
      {"write", {"--type", "--no-alpha", "--transparent", "--dpi", "default 72", "bw1"}},
      {"convert", {"Author", "Description"}},
      {"settings", {"Interlace (0 or 1)", "Speed (0 compress more, 1 compress faster)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::string usage = "usage: fiohost [--module PATH] " + std::string(c.command);
    // Three ways to ask for the same help. The second also names a file that does not exist:
    // status 0 and an empty standard error show that the command never tried to open it.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{c.command, "--help"},
          std::vector<std::string>{c.command, "no-such.png", "-h"},
          std::vector<std::string>{"help", c.command}}) {
      ProcessResult result = Run(args);
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.err, "");
      // The text must start with the usage line of this very command, so the general help would
      // not pass.
      EXPECT_EQ(result.out.rfind(usage, 0), 0u) << result.out;
      for (const std::string& word : c.mentions) {
        EXPECT_NE(result.out.find(word), std::string::npos) << word;
      }
    }
  }
  // Asking for help on an unknown command must give the same line as trying to run it.
  EXPECT_EQ(Run({"help", "frobnicate"}).err,
            "fiohost: unknown command 'frobnicate' (see 'fiohost help')\n");
}

}  // namespace
