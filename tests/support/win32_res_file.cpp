/*
 * Reads a .res file into memory and walks its entries with a Cursor, handing the data of each
 * dialog entry to DecodeResDialog. That function reads both the plain and the extended template
 * layout, with a second Cursor over the entry's own bytes. Running past the end throws from
 * Cursor::Need, and ReadResDialogs adds the path to the message.
 */
#include "win32_res_file.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fio::test {
namespace {

constexpr uint16_t kDialogType = 5;
constexpr uint32_t kSetFont = 0x0040;    // DS_SETFONT
constexpr uint32_t kShellFont = 0x0048;  // DS_SHELLFONT

// A name given by its ordinal, as "#5". Appended rather than prefixed: g++ 12
// misreads the insert of "literal" + string as an overlapping copy (-Wrestrict).
std::string OrdinalName(uint16_t ordinal) {
  std::string name = "#";
  name += std::to_string(ordinal);
  return name;
}

// The predefined control classes by their ordinals.
std::string ClassNameOfOrdinal(uint16_t ordinal) {
  switch (ordinal) {
    case 0x80:
      return "Button";
    case 0x81:
      return "Edit";
    case 0x82:
      return "Static";
    case 0x83:
      return "ListBox";
    case 0x84:
      return "ScrollBar";
    case 0x85:
      return "ComboBox";
    default:
      return OrdinalName(ordinal);
  }
}

// A bounds-checked reader over bytes it does not own, which must outlive it. m_pos never exceeds
// m_size, and Need depends on this because its subtraction is unsigned.
class Cursor {
 public:
  Cursor(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  size_t Position() const { return m_pos; }
  bool AtEnd() const { return m_pos >= m_size; }
  void Need(size_t n) const {
    if (n > m_size - m_pos) throw std::runtime_error("truncated resource data");
  }
  uint16_t U16() {
    Need(2);
    uint16_t v = static_cast<uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
    m_pos += 2;
    return v;
  }
  uint32_t U32() {
    // The low half is read in a statement of its own, since the order of two U16 calls within one
    // expression would not be fixed.
    uint32_t low = U16();
    return low | (static_cast<uint32_t>(U16()) << 16);
  }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  uint8_t U8() {
    Need(1);
    return m_data[m_pos++];
  }
  // A zero-terminated UTF-16 string; the texts compared are ASCII.
  std::string Text() {
    std::string text;
    for (uint16_t c = U16(); c != 0; c = U16()) text += c < 0x80 ? static_cast<char>(c) : '?';
    return text;
  }
  // A name or ordinal (sz_Or_Ord): 0xFFFF and an ordinal, or a string.
  std::string NameOrOrdinal(bool isClass) {
    // Peeks at the first two bytes without consuming them, because in a string they are already
    // the first character.
    Need(2);
    if (m_data[m_pos] == 0xFF && m_data[m_pos + 1] == 0xFF) {
      U16();
      const uint16_t ordinal = U16();
      return isClass ? ClassNameOfOrdinal(ordinal) : OrdinalName(ordinal);
    }
    return Text();
  }
  // Rounds up from the start of the cursor's data, 5 to 8 for example. The clamp allows the last
  // entry to lack its padding and keeps m_pos within m_size.
  void AlignTo4() {
    m_pos = (m_pos + 3) & ~static_cast<size_t>(3);
    if (m_pos > m_size) m_pos = m_size;
  }
  void Skip(size_t n) {
    Need(n);
    m_pos += n;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

fio::res::DialogRect ReadRect(Cursor& in) {
  fio::res::DialogRect rect;
  rect.x = in.I16();
  rect.y = in.I16();
  rect.cx = in.I16();
  rect.cy = in.I16();
  return rect;
}

}  // namespace

fio::res::DialogTemplate DecodeResDialog(const std::vector<uint8_t>& data) {
  Cursor in(data.data(), data.size());
  fio::res::DialogTemplate dialog;
  // An extended template opens with the words 1 and 0xFFFF; a plain one has its style there.
  const bool extended =
      data.size() >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0xFF && data[3] == 0xFF;
  uint16_t count = 0;
  if (extended) {
    in.Skip(4);
    dialog.helpId = in.U32();
    dialog.exStyle = in.U32();
    dialog.style = in.U32();
  } else {
    // The plain layout stores style before exStyle and the extended one the reverse, both here and
    // in the items.
    dialog.style = in.U32();
    dialog.exStyle = in.U32();
  }
  count = in.U16();
  dialog.rect = ReadRect(in);
  // The values are dropped, but the calls must stay to move the cursor. An absent menu or class is
  // a single zero word, which reads as an empty string.
  in.NameOrOrdinal(false);  // menu
  in.NameOrOrdinal(false);  // window class
  dialog.caption = in.Text();
  if ((dialog.style & kSetFont) != 0 || (extended && (dialog.style & kShellFont) == kShellFont)) {
    dialog.fontSize = in.U16();
    if (extended) {
      dialog.fontWeight = in.U16();
      dialog.italic = in.U8();
      dialog.charset = in.U8();
    }
    dialog.fontName = in.Text();
  }
  for (uint16_t i = 0; i < count; ++i) {
    // Items start on a 4-byte boundary of the template, while the strings before them can end on
    // any even offset.
    in.AlignTo4();
    fio::res::DialogItem item;
    if (extended) {
      item.helpId = in.U32();
      item.exStyle = in.U32();
      item.style = in.U32();
      item.rect = ReadRect(in);
      item.id = static_cast<int32_t>(in.U32());
    } else {
      item.style = in.U32();
      item.exStyle = in.U32();
      item.rect = ReadRect(in);
      // Plain templates hold 16-bit ids, widened with their sign: 0xFFFF becomes -1, as the 32-bit
      // 0xFFFFFFFF does in an extended one.
      item.id = static_cast<int16_t>(in.U16());
    }
    item.className = in.NameOrOrdinal(true);
    item.text = in.NameOrOrdinal(false);
    in.Skip(in.U16());  // creation data
    dialog.items.push_back(item);
  }
  return dialog;
}

std::map<uint16_t, fio::res::DialogTemplate> ReadResDialogs(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
  // A file that cannot be opened leaves the stream in a failed state, so it is reported here and
  // not taken for one without dialogs.
  if (!file.eof() && !file.good()) throw std::runtime_error(path + ": cannot read");

  std::map<uint16_t, fio::res::DialogTemplate> dialogs;
  Cursor in(bytes.data(), bytes.size());
  try {
    while (!in.AtEnd()) {
      // Each entry: data size, header size, type, name, fixed fields, data, padding.
      const size_t start = in.Position();
      const uint32_t dataSize = in.U32();
      const uint32_t headerSize = in.U32();
      const std::string type = in.NameOrOrdinal(false);
      const std::string name = in.NameOrOrdinal(false);
      // headerSize counts from start, the two size fields included. With ordinals for type and
      // name, 16 bytes are read by now, so a header of 32 leaves 16 to skip. A smaller value would
      // make that subtraction wrap.
      if (headerSize < in.Position() - start) throw std::runtime_error("header too short");
      in.Skip(start + headerSize - in.Position());
      // Must come before the copy, since iterators past the end of bytes would be undefined
      // behaviour.
      in.Need(dataSize);
      const std::vector<uint8_t> data(bytes.begin() + static_cast<long>(in.Position()),
                                      bytes.begin() + static_cast<long>(in.Position() + dataSize));
      in.Skip(dataSize);
      in.AlignTo4();
      // Entries of other types, and dialogs named by a string, are passed over. If a number occurs
      // twice, the later dialog replaces the earlier one.
      if (type == OrdinalName(kDialogType) && name.size() > 1 && name[0] == '#') {
        dialogs[static_cast<uint16_t>(std::stoul(name.substr(1)))] = DecodeResDialog(data);
      }
    }
  } catch (const std::runtime_error& error) {
    throw std::runtime_error(path + ": " + error.what());
  }
  return dialogs;
}

}  // namespace fio::test
