/*
 * Decodes a dialog record into a DialogTemplate. DecodeDialogTemplate moves one RecordReader
 * through the fixed fields and strings, and ReadItem continues with it for each control. A failed
 * read stays recorded in the reader, so the check at the end covers all earlier reads.
 */
#include "resources_dialog.h"

namespace fio::res {
namespace {

// Reads little-endian fields in order; any read past the end marks the reader
// failed and yields zeros from then on.
class RecordReader {
 public:
  RecordReader(const unsigned char* bytes, size_t size) : bytes_(bytes), size_(size) {}

  bool Ok() const { return ok_; }
  bool AtEnd() const { return pos_ == size_; }

  uint8_t U8() { return Take(1) ? bytes_[pos_ - 1] : 0; }
  uint16_t U16() { return Take(2) ? ReadU16(bytes_ + pos_ - 2) : 0; }
  uint32_t U32() { return Take(4) ? ReadU32(bytes_ + pos_ - 4) : 0; }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  std::string Text() {
    uint16_t length = U16();
    if (!Take(length)) return {};
    // Take has already moved past the text, so it begins length bytes back.
    return std::string(reinterpret_cast<const char*>(bytes_ + pos_ - length), length);
  }
  DialogRect Rect() {
    DialogRect rect;
    rect.x = I16();
    rect.y = I16();
    rect.cx = I16();
    rect.cy = I16();
    return rect;
  }

 private:
  bool Take(size_t count) {
    // pos_ stays at or below size_, so the subtraction cannot wrap. At position 8 of 10, a request
    // for 4 fails and the position stays.
    if (!ok_ || count > size_ - pos_) {
      ok_ = false;
      return false;
    }
    pos_ += count;
    return true;
  }

  const unsigned char* bytes_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// Each read is its own statement because the order of the calls is the order of the fields in the
// record.
DialogItem ReadItem(RecordReader& in) {
  DialogItem item;
  item.style = in.U32();
  item.exStyle = in.U32();
  item.id = static_cast<int32_t>(in.U32());
  item.helpId = in.U32();
  item.rect = in.Rect();
  item.className = in.Text();
  item.text = in.Text();
  return item;
}

}  // namespace

std::optional<DialogTemplate> DecodeDialogTemplate(const void* bytes, size_t size) {
  if (bytes == nullptr) return std::nullopt;
  RecordReader in(static_cast<const unsigned char*>(bytes), size);
  DialogTemplate dialog;
  dialog.style = in.U32();
  dialog.exStyle = in.U32();
  dialog.rect = in.Rect();
  dialog.helpId = in.U32();
  dialog.fontSize = in.U16();
  dialog.fontWeight = in.U16();
  dialog.italic = in.U8();
  dialog.charset = in.U8();
  dialog.caption = in.Text();
  dialog.fontName = in.Text();
  uint16_t count = in.U16();
  // Stopping at the first failure keeps a large count in a cut-off record from adding thousands of
  // empty items.
  for (uint16_t i = 0; i < count && in.Ok(); ++i) dialog.items.push_back(ReadItem(in));
  // Bytes left over reject the record as well, so its size must match exactly.
  if (!in.Ok() || !in.AtEnd()) return std::nullopt;
  return dialog;
}

}  // namespace fio::res
