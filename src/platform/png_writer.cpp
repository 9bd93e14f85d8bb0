#include "platform/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace velomi {

namespace {

// libpng reports errors by longjmp to the setjmp of the call that ran into them. Each step is a
// function of its own that holds nothing but its arguments across the setjmp.
bool WriteHeader(png_structp png, png_infop info, std::FILE* file, std::uint32_t width, std::uint32_t height,
                 const png_color* colours, png_text* texts, int textCount) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, colours ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (colours) png_set_PLTE(png, info, colours, 256);
  if (textCount > 0) png_set_text(png, info, texts, textCount);
  png_write_info(png, info);
  return true;
}

bool WriteOneRow(png_structp png, const std::uint8_t* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_row(png, row);
  return true;
}

bool WriteEnd(png_structp png) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_end(png, nullptr);
  return true;
}

// One chunk of picture data: head, body and tail one after the other (a chunk holds at most 2^31 - 1
// bytes; a piece's few MiB never come near).
bool WriteDataChunk(png_structp png, const std::uint8_t* head, std::size_t headBytes, const std::uint8_t* body,
                    std::size_t bodyBytes, const std::uint8_t* tail, std::size_t tailBytes) {
  if (setjmp(png_jmpbuf(png))) return false;
  static constexpr png_byte kIdat[5] = "IDAT";
  png_write_chunk_start(png, kIdat, static_cast<png_uint_32>(headBytes + bodyBytes + tailBytes));
  if (headBytes > 0) png_write_chunk_data(png, head, headBytes);
  if (bodyBytes > 0) png_write_chunk_data(png, body, bodyBytes);
  if (tailBytes > 0) png_write_chunk_data(png, tail, tailBytes);
  png_write_chunk_end(png);
  return true;
}

bool WriteEndChunk(png_structp png) {
  if (setjmp(png_jmpbuf(png))) return false;
  static constexpr png_byte kIend[5] = "IEND";
  png_write_chunk(png, kIend, nullptr, 0);
  return true;
}

// A large picture's data: whole rows, each a filter type byte and its samples (slot 0 the row above
// the first, for the filters; zeros above the picture's first row), the `dictionaryRows` rows
// before the piece (whose last 32 KiB of filtered data prime its deflate), then its own rows.
struct Piece {
  std::vector<std::uint8_t> rows;
  int dictionaryRows = 0;
  int ownRows = 0;
  bool last = false;
  bool done = false;                   // compressed (under the writer's lock)
  std::vector<std::uint8_t> deflated;  // its first deflatedBytes (kept at its largest size)
  std::size_t deflatedBytes = 0;
  uLong adler = 1;
  std::size_t length = 0;  // the filtered bytes
};

// The shape of a picture's rows.
struct RowShape {
  std::size_t samples;  // bytes of a row's samples
  std::size_t line;     // samples + the filter type byte
  int pixelBytes;       // 1 (indexed) or 3 (RGB)
  bool filtered;        // false: filter type none, as libpng does for palette pictures
  int strategy;         // Z_FILTERED for filtered rows (as libpng chooses it), else runs
};

// Filters `raw` (n samples; `prior` the row above) into out[0] (the type) and out[1 .. n]: the type
// whose bytes, as signed numbers, have the least sum of magnitudes (the first such type on a tie),
// the usual heuristic. `trial` holds 4 n bytes.
void FilterRow(const std::uint8_t* prior, const std::uint8_t* raw, const RowShape& shape, std::uint8_t* out,
               std::uint8_t* trial) {
  const std::size_t n = shape.samples;
  const auto bpp = static_cast<std::size_t>(shape.pixelBytes);
  auto cost = [n](const std::uint8_t* bytes) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += bytes[i] < 128 ? bytes[i] : 256 - bytes[i];
    return sum;
  };
  std::uint8_t* sub = trial;
  std::uint8_t* up = trial + n;
  std::uint8_t* average = trial + 2 * n;
  std::uint8_t* paeth = trial + 3 * n;
  for (std::size_t i = 0; i < n; ++i) {
    const int a = i >= bpp ? raw[i - bpp] : 0;
    const int b = prior[i];
    const int c = i >= bpp ? prior[i - bpp] : 0;
    sub[i] = static_cast<std::uint8_t>(raw[i] - a);
    up[i] = static_cast<std::uint8_t>(raw[i] - b);
    average[i] = static_cast<std::uint8_t>(raw[i] - ((a + b) >> 1));
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    const int predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    paeth[i] = static_cast<std::uint8_t>(raw[i] - predictor);
  }
  const std::uint8_t* best = raw;
  int type = 0;
  std::uint64_t least = cost(raw);
  const std::uint8_t* candidates[4] = {sub, up, average, paeth};
  for (int t = 1; t <= 4; ++t) {
    const std::uint64_t c = cost(candidates[t - 1]);
    if (c < least) {
      least = c;
      best = candidates[t - 1];
      type = t;
    }
  }
  out[0] = static_cast<std::uint8_t>(type);
  std::memcpy(out + 1, best, n);
}

// One thread's deflate stream, reset for every piece.
class PieceDeflater {
 public:
  PieceDeflater() = default;
  PieceDeflater(const PieceDeflater&) = delete;
  PieceDeflater& operator=(const PieceDeflater&) = delete;
  ~PieceDeflater() {
    if (ready_) deflateEnd(&z_);
  }

  // Compresses the piece's rows into p.deflated; false when zlib fails (out of memory).
  bool Compress(Piece& p, const RowShape& shape) {
    if (!ready_) {
      if (deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, shape.strategy) != Z_OK) return false;
      ready_ = true;
    } else if (deflateReset(&z_) != Z_OK) {
      return false;
    }
    const std::size_t line = shape.line;
    const std::size_t rows = static_cast<std::size_t>(p.dictionaryRows + p.ownRows);
    const std::uint8_t* data = p.rows.data() + line;  // the filtered rows after slot 0
    if (shape.filtered) {
      filtered_.resize(rows * line);
      trial_.resize(4 * shape.samples);
      for (std::size_t r = 0; r < rows; ++r)
        FilterRow(p.rows.data() + r * line + 1, p.rows.data() + (r + 1) * line + 1, shape, filtered_.data() + r * line,
                  trial_.data());
      data = filtered_.data();
    }
    const std::size_t before = static_cast<std::size_t>(p.dictionaryRows) * line;
    if (before > 0) {
      const std::size_t dictionary = std::min<std::size_t>(before, 32768);
      if (deflateSetDictionary(&z_, data + before - dictionary, static_cast<uInt>(dictionary)) != Z_OK) return false;
    }
    data += before;
    p.length = static_cast<std::size_t>(p.ownRows) * line;
    p.adler = adler32(1, data, static_cast<uInt>(p.length));
    // A sync flush ends a piece on a byte boundary, with an empty stored block; the last finishes the stream.
    const int flush = p.last ? Z_FINISH : Z_SYNC_FLUSH;
    const std::size_t bound = deflateBound(&z_, static_cast<uLong>(p.length)) + 64;
    if (p.deflated.size() < bound) p.deflated.resize(bound);
    z_.next_in = const_cast<Bytef*>(data);
    z_.avail_in = static_cast<uInt>(p.length);
    z_.next_out = p.deflated.data();
    z_.avail_out = static_cast<uInt>(p.deflated.size());
    for (;;) {
      const int r = deflate(&z_, flush);
      if (r == Z_STREAM_ERROR) return false;
      if (z_.avail_in == 0 && z_.avail_out > 0 && (p.last ? r == Z_STREAM_END : true)) break;
      const std::size_t used = p.deflated.size() - z_.avail_out;
      p.deflated.resize(2 * p.deflated.size());
      z_.next_out = p.deflated.data() + used;
      z_.avail_out = static_cast<uInt>(p.deflated.size() - used);
    }
    p.deflatedBytes = p.deflated.size() - z_.avail_out;
    return true;
  }

 private:
  z_stream z_{};
  bool ready_ = false;
  std::vector<std::uint8_t> filtered_, trial_;
};

// libpng's errors end the step that ran into them (its own line on standard error is left out: the
// caller says what failed, in the user's language); its warnings are of no use to the user.
void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietWarning(png_structp, png_const_charp) {}

}  // namespace

struct PngWriter::Impl {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  bool failed = false;
  bool open = false;

  // A large picture's pieces (see PngPieces).
  bool pieced = false;
  RowShape shape{};
  std::uint32_t height = 0;
  std::uint32_t rowsIn = 0;
  int piecesRows = 1;      // a piece's own rows
  int dictionaryRows = 0;  // rows whose filtered bytes cover 32 KiB
  std::size_t inFlight = 2;
  std::unique_ptr<Piece> filling;
  std::deque<std::unique_ptr<Piece>> flight;  // handed over, in order, not yet written (this thread's)
  std::vector<std::unique_ptr<Piece>> spare;
  PieceDeflater own;
  uLong adler = 1;
  bool headWritten = false;
  // Shared with the compressing threads.
  std::mutex mutex;
  std::condition_variable queued, compressed;
  std::deque<Piece*> queue;  // handed over, not yet taken
  bool stop = false;
  bool broken = false;  // zlib failed
  std::vector<std::thread> threads;

  void Destroy() {
    StopThreads();
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    png = nullptr;
    info = nullptr;
  }
  ~Impl() {
    Destroy();
    if (file) std::fclose(file);
  }

  void StartPieces(std::uint32_t width, std::uint32_t rows, PngWriter::Format format, const PngPieces& options) {
    pieced = true;
    const int bytes = format == PngWriter::Format::kRgb ? 3 : 1;
    shape.pixelBytes = bytes;
    shape.samples = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytes);
    shape.line = shape.samples + 1;
    shape.filtered = format == PngWriter::Format::kRgb;
    shape.strategy = shape.filtered ? Z_FILTERED : Z_RLE;
    height = rows;
    const std::size_t pieceBytes = std::clamp<std::size_t>(options.pieceBytes, 1, std::size_t{1} << 26);
    piecesRows = static_cast<int>(std::max<std::size_t>(1, pieceBytes / shape.line));
    dictionaryRows = static_cast<int>((32768 + shape.line - 1) / shape.line);
    const int count = std::max(1, options.threads);
    inFlight = 2 * static_cast<std::size_t>(count);
    filling = NewPiece();
    try {
      for (int i = 1; i < count; ++i) threads.emplace_back([this] { Compressing(); });
    } catch (const std::system_error&) {
      // Fewer threads: this one compresses whatever the others do not.
    }
  }

  std::unique_ptr<Piece> NewPiece() {
    std::unique_ptr<Piece> p;
    if (spare.empty()) {
      p = std::make_unique<Piece>();
    } else {
      p = std::move(spare.back());
      spare.pop_back();
    }
    p->rows.resize(static_cast<std::size_t>(1 + dictionaryRows + piecesRows) * shape.line);
    p->dictionaryRows = 0;
    p->ownRows = 0;
    p->last = false;
    p->done = false;
    return p;
  }

  // A compressing thread: takes the oldest piece waiting until told to stop.
  void Compressing() {
    PieceDeflater deflater;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      queued.wait(lock, [this] { return stop || !queue.empty(); });
      if (stop) return;
      Piece* p = queue.front();
      queue.pop_front();
      lock.unlock();
      const bool ok = deflater.Compress(*p, shape);
      lock.lock();
      p->done = true;
      broken = broken || !ok;
      compressed.notify_all();
    }
  }

  void StopThreads() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    queued.notify_all();
    for (std::thread& t : threads) t.join();
    threads.clear();
  }

  bool AddRow(const std::uint8_t* row) {
    if (rowsIn >= height) return false;
    Piece& p = *filling;
    std::uint8_t* slot = p.rows.data() + static_cast<std::size_t>(1 + p.dictionaryRows + p.ownRows) * shape.line;
    slot[0] = 0;
    std::memcpy(slot + 1, row, shape.samples);
    ++p.ownRows;
    ++rowsIn;
    if (p.ownRows < piecesRows && rowsIn < height) return true;
    HandOver(rowsIn == height);
    return WriteReady(false);
  }

  // Hands the piece being filled to the compressing threads and starts the next with the rows
  // before it that it needs.
  void HandOver(bool last) {
    Piece& p = *filling;
    p.last = last;
    std::unique_ptr<Piece> next;
    if (!last) {
      next = NewPiece();
      const int have = p.dictionaryRows + p.ownRows;
      next->dictionaryRows = std::min(dictionaryRows, have);
      const std::size_t from = static_cast<std::size_t>(have - next->dictionaryRows) * shape.line;
      std::memcpy(next->rows.data(), p.rows.data() + from,
                  static_cast<std::size_t>(next->dictionaryRows + 1) * shape.line);
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      queue.push_back(&p);
    }
    queued.notify_one();
    flight.push_back(std::move(filling));
    filling = std::move(next);
  }

  // Writes the compressed pieces at the head of the flight; while too many are in flight (or any,
  // when `all`), compresses one waiting here or waits for one.
  bool WriteReady(bool all) {
    for (;;) {
      std::unique_lock<std::mutex> lock(mutex);
      if (broken) return false;
      if (!flight.empty() && flight.front()->done) {
        lock.unlock();
        if (!WriteHead()) return false;
        continue;
      }
      if (flight.empty() || (!all && flight.size() < inFlight)) return true;
      if (!queue.empty()) {
        Piece* p = queue.front();
        queue.pop_front();
        lock.unlock();
        const bool ok = own.Compress(*p, shape);
        lock.lock();
        p->done = true;
        broken = broken || !ok;
        continue;
      }
      compressed.wait(lock);
    }
  }

  bool WriteHead() {
    std::unique_ptr<Piece> p = std::move(flight.front());
    flight.pop_front();
    // The zlib stream's header (deflate, 32 KiB window, the default level; no dictionary) and, after
    // the last piece, the Adler-32 of all the filtered bytes.
    static constexpr std::uint8_t kHeader[2] = {0x78, 0x9C};
    adler = adler32_combine(adler, p->adler, static_cast<z_off_t>(p->length));
    std::uint8_t tail[4] = {static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
                            static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
    const bool ok =
        WriteDataChunk(png, kHeader, headWritten ? 0 : 2, p->deflated.data(), p->deflatedBytes, tail, p->last ? 4 : 0);
    headWritten = true;
    spare.push_back(std::move(p));
    return ok;
  }

  bool EndPieces() {
    if (rowsIn != height || !WriteReady(true)) return false;
    StopThreads();
    return WriteEndChunk(png);
  }
};

PngWriter::PngWriter() : impl_(std::make_unique<Impl>()) {}
PngWriter::~PngWriter() = default;

bool PngWriter::Open(const std::string& path, std::uint32_t width, std::uint32_t height, Format format,
                     const std::uint8_t* palette, const std::vector<PngText>& texts, const PngPieces& pieces) {
  Impl& m = *impl_;
  m.file = std::fopen(path.c_str(), "wb");
  if (!m.file) return false;
  m.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
  if (!m.png) return false;
  m.info = png_create_info_struct(m.png);
  if (!m.info) return false;
  png_color colours[256];
  if (format == Format::kIndexed)
    for (int i = 0; i < 256; ++i) colours[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
  // libpng copies the texts when they are set.
  std::vector<png_text> chunks(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
    chunks[i].key = const_cast<char*>(texts[i].key.c_str());
    chunks[i].text = const_cast<char*>(texts[i].text.c_str());
    chunks[i].text_length = texts[i].text.size();
  }
  if (!WriteHeader(m.png, m.info, m.file, width, height, format == Format::kIndexed ? colours : nullptr, chunks.data(),
                   static_cast<int>(chunks.size()))) {
    m.failed = true;
    return false;
  }
  if (static_cast<std::uint64_t>(width) * height > pieces.abovePixels) m.StartPieces(width, height, format, pieces);
  m.open = true;
  return true;
}

bool PngWriter::WriteRow(const std::uint8_t* row) {
  Impl& m = *impl_;
  if (!m.open || m.failed) return false;
  if (!(m.pieced ? m.AddRow(row) : WriteOneRow(m.png, row))) m.failed = true;
  return !m.failed;
}

bool PngWriter::Finish() {
  Impl& m = *impl_;
  bool ok = m.open && !m.failed && (m.pieced ? m.EndPieces() : WriteEnd(m.png));
  m.Destroy();
  if (m.file) {
    ok = (std::fflush(m.file) == 0) && ok;
    ok = (std::fclose(m.file) == 0) && ok;
    m.file = nullptr;
  }
  m.open = false;
  return ok;
}

bool WritePngImage(const std::string& path, std::uint32_t width, std::uint32_t height, PngWriter::Format format,
                   const std::uint8_t* pixels, const std::uint8_t* palette, const std::vector<PngText>& texts) {
  PngWriter writer;
  if (!writer.Open(path, width, height, format, palette, texts)) return false;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * (format == PngWriter::Format::kRgb ? 3 : 1);
  for (std::uint32_t y = 0; y < height; ++y)
    if (!writer.WriteRow(pixels + rowBytes * y)) return false;
  return writer.Finish();
}

}  // namespace velomi
