#include "read/image_reader.h"

#include <cstring>

#include "codec/png_codec.h"
#include "frame/settings.h"
#include "framework/exceptions.h"
#include "framework/heap_buffer.h"
#include "image_data/image_data_reader.h"
#include "read/classify_png_image.h"
#include "read/row_conversions.h"
#include "read/row_memory.h"
#include "read/row_store.h"
#include "records/host_records.h"

namespace {

// Hands rows to the host: fills the work row, converts it for the channel and
// calls the host's callback. The host's last result goes to *lastResult, which
// outlives the delivery so that a failure can still report it.
class CRowDelivery {
 public:
  CRowDelivery(HostTransferContext* context, ReadRowCallback readRowProc, const CRecordView& record,
               const PngHeader& header, uint32_t readFlags, SIZE_T rowBytes, int32_t* lastResult)
      : m_context(context),
        m_readRowProc(readRowProc),
        m_record(record),
        m_width(header.width),
        m_readFlags(readFlags),
        m_samplesPerPixel(header.colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 2),
        m_rowBytes(rowBytes),
        m_workRow(rowBytes),
        m_lastResult(*lastResult) {}

  // The colour delivery and, when the image has alpha, the alpha delivery of
  // row top, each converted from decoded into the work row: the host's
  // buffer is the module's own copy, never a row that later passes refine.
  // The host's result when it stopped the transfer, else 1.
  int32_t DeliverRow(int32_t top, int32_t rowFlags, const BYTE* decoded) {
    if (WantsColorRows(m_context)) {
      ConvertForColor(decoded, m_workRow.Data());
      if (Call(top, rowFlags, ROWCH_COLOR) < 1) return m_lastResult;
    }
    if ((m_readFlags & RF_ALPHA) != 0 && WantsAlphaRows(m_context)) {
      ExtractAlphaSamples(decoded, m_workRow.Data(), m_width, m_samplesPerPixel);
      if (Call(top, rowFlags, ROWCH_ALPHA) < 1) return m_lastResult;
    }
    return 1;
  }

  SIZE_T RowBytes() const { return m_rowBytes; }

 private:
  void ConvertForColor(const BYTE* decoded, BYTE* row) const {
    if ((m_readFlags & RF_ALPHA) != 0) {
      StripAlphaSamples(decoded, row, m_width, m_samplesPerPixel);
    } else {
      std::memcpy(row, decoded, m_rowBytes);
    }
    if ((m_readFlags & RF_GREY_SCALE2) != 0) {
      ScaleGreySamples(row, m_width, 2);
    } else if ((m_readFlags & RF_GREY_SCALE4) != 0) {
      ScaleGreySamples(row, m_width, 4);
    }
  }

  int32_t Call(int32_t top, int32_t rowFlags, uint32_t channel) {
    BYTE* rowList[1] = {m_workRow.Data()};
    m_lastResult = m_readRowProc(m_context, 0, top, m_record.Get<FileData::Width>(), 1, rowList,
                                 rowFlags, -1, channel);
    return m_lastResult;
  }

  HostTransferContext* m_context;
  ReadRowCallback m_readRowProc;
  CRecordView m_record;
  uint32_t m_width;
  uint32_t m_readFlags;
  int m_samplesPerPixel;
  SIZE_T m_rowBytes;
  CHeapBuffer m_workRow;
  int32_t& m_lastResult;
};

int32_t RowFlags(int pass, int passCount, uint32_t row, uint32_t height) {
  int32_t flags = ROWF_ROW;
  if (pass == 0 && row == 0) flags |= ROWF_FIRST;
  if (pass == passCount - 1 && row == height - 1) flags |= ROWF_LAST;
  return flags;
}

int32_t ReadRows(CImageDataReader& imageData, const PngHeader& header, CRowDelivery& delivery) {
  // Zeroed, since the codec leaves the bits past the last pixel of a packed row as it finds them.
  CHeapBuffer decodeRow(delivery.RowBytes(), true);
  for (uint32_t y = 0; y < header.height; ++y) {
    imageData.ReadRow(decodeRow.Data());
    const int32_t result = delivery.DeliverRow(static_cast<int32_t>(y),
                                               RowFlags(0, 1, y, header.height), decodeRow.Data());
    if (result < 1) return result;
  }
  return 1;
}

// Whether libpng's display row for row y of pass writes every pixel of it, so
// that the stored row need not be loaded: passes 0, 2, 4 and 6 start at the
// first column and fill their blocks' width, and write the rows their blocks
// cover below a pass row (all of pass 0's, the lower half of pass 2's blocks
// and of pass 4's) or the pass rows alone (pass 6's odd rows). The rows they
// do not write, and passes 1, 3 and 5, keep what the store holds.
bool DisplayRowIsWhole(int pass, uint32_t y) {
  switch (pass) {
    case 0:
      return true;
    case 2:
      return (y & 4) != 0;
    case 4:
      return (y & 2) != 0;
    case 6:
      return (y & 1) != 0;
    default:
      return false;
  }
}

// Every pass delivers every row as the passes so far show it; the rows survive
// from pass to pass in the store.
int32_t ReadPasses(CImageDataReader& imageData, const PngHeader& header, int passCount,
                   CRowDelivery& delivery, CRowStore& store) {
  for (int pass = 0; pass < passCount; ++pass) {
    // A row of the last pass is final and never asked for again once it has
    // been delivered, so the store need not keep it.
    const bool keepRows = pass < passCount - 1;
    for (uint32_t y = 0; y < header.height; ++y) {
      const int32_t row = static_cast<int32_t>(y);
      BYTE* stored = store.GetRow(row, DisplayRowIsWhole(pass, y));
      imageData.ReadDisplayRow(stored);
      store.ReleaseRow(row, keepRows);
      const int32_t result =
          delivery.DeliverRow(row, RowFlags(pass, passCount, y, header.height), stored);
      if (result < 1) return result;
    }
  }
  return 1;
}

// When the store fails, *systemError receives the system's reason while the
// store still holds it.
int32_t ReadInterlacedRows(CImageDataReader& imageData, const PngHeader& header, int passCount,
                           CRowDelivery& delivery, DWORD* systemError) {
  // Rows that fit the row memory budget have fewer than 2^31 bytes.
  static_assert(kRowMemoryBudget <= INT32_MAX);
  CRowStore store;
  if (store.Init(static_cast<int32_t>(header.height), static_cast<int32_t>(delivery.RowBytes())) ==
      0) {
    *systemError = store.Failure();
    return 0;
  }
  try {
    return ReadPasses(imageData, header, passCount, delivery, store);
  } catch (CException*) {
    *systemError = store.Failure();
    throw;
  }
}

int32_t ReadImage(HFILE hFile, HGLOBAL fileData, HostTransferContext* context,
                  ReadRowCallback readRowProc, const ImageDataReadOptions& options,
                  int32_t* lastResult, DWORD* systemError) {
  CPngReadContext codec(hFile);
  codec.ReadInfo();
  const PngHeader header = codec.Header();
  uint32_t readFlags = 0;
  ClassifyPngImage(header.colorType, header.bitDepth, &readFlags);
  if ((readFlags & RF_PACK) != 0) codec.RequestPacking();
  if ((readFlags & RF_STRIP16) != 0) codec.RequestStrip16();
  CLockedBlock record(fileData);
  if (!record.IsLocked()) return 0;
  const int passCount = codec.RequestInterlaceHandling();
  codec.SizeRows();
  // Before any row.
  if (!ReadFitsRowMemory(header.height, codec.RowBytes(), passCount > 1)) {
    *systemError = ERROR_NOT_ENOUGH_MEMORY;
    return 0;
  }
  // From here on the module reads the image data itself, on hFile where libpng left it.
  const ImageDataStart start{codec.ImageDataLength(), codec.ChunkLengthLimit()};
  CImageDataReader imageData(hFile, header, start, (readFlags & RF_PACK) != 0,
                             (readFlags & RF_STRIP16) != 0, options);
  CRowDelivery rows(context, readRowProc, record.View(), header, readFlags, codec.RowBytes(),
                    lastResult);
  return passCount > 1 ? ReadInterlacedRows(imageData, header, passCount, rows, systemError)
                       : ReadRows(imageData, header, rows);
}

}  // namespace

int32_t ReadPngFile(HFILE hFile, HGLOBAL fileData, HostTransferContext* context,
                    ReadRowCallback readRowProc, const ImageDataReadOptions& options) {
  if (context == nullptr || readRowProc == nullptr || GlobalSize(fileData) < FileData::kSize) {
    return 0;
  }
  // After a failure: the last callback's result, or 0 when no row was delivered.
  int32_t lastResult = 0;
  // Set where the system's reason is still known: the teardown that follows
  // (closing the store, unlocking the record) must not replace it.
  DWORD systemError = NO_ERROR;
  const int32_t result = TryCatchAll(
      [&] {
        return ReadImage(hFile, fileData, context, readRowProc, options, &lastResult, &systemError);
      },
      [&] { return lastResult; });
  SetLastError(systemError);
  return result;
}

int32_t ReadPngFile(HFILE hFile, HGLOBAL fileData, HostTransferContext* context,
                    ReadRowCallback readRowProc) {
  ImageDataReadOptions options;
  options.threadSetting = CurrentPngSettings().threads;
  return ReadPngFile(hFile, fileData, context, readRowProc, options);
}
