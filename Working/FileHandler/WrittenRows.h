#ifndef WORKING_FILEHANDLER_WRITTENROWS_H
#define WORKING_FILEHANDLER_WRITTENROWS_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Rows of a data set kept in slots, each number in the form the writer
// writes it: its sign, its 15 significant digits and its decimal exponent,
// packed into 64 bits, or, for a value that 15 digits do not give back
// (a file's "4.803999999999999"), the double itself, written in the fewest
// digits that read back as it, so that rows passed on keep their values
// (all but the few normal values below about 1.6e-260 that need more than
// 15 digits: they keep 15); in a labelled table, each row's label list as the
// text the writer writes for it. For a caller that passes rows from files
// on to a file: a number already written as the writer writes it (the
// common case: a file this library wrote) is taken over without a
// conversion to a double, and writing it out needs no conversion back; a
// label list is read once and written as its text, without a TLabelList
// per row. Holds the same bytes per row as a Data of the columns, all
// allocated at once, and the label texts in a few large blocks; a slot
// that receives no row is written as zeros and an empty list, as a Data's is.
//
// The library's loader (TDataSetLoader) fills such rows and its writer
// (TRowWriter) writes them; a caller reads them back value by value, as
// text or as doubles, and label by label.
class TWrittenRows {
 public:
  // The most bytes NumberText writes.
  static constexpr int NDX_NUMBER_TEXT = 24;

  // NdxSlots rows (>= 0) of NdxInputs and NdxOutputs numbers (>= 0) and,
  // when BlnLabelled, a label list each. Throws std::bad_alloc.
  TWrittenRows(int NdxSlots, int NdxInputs, int NdxOutputs, bool BlnLabelled = false);
  ~TWrittenRows();
  TWrittenRows(const TWrittenRows&) = delete;
  TWrittenRows& operator=(const TWrittenRows&) = delete;

  int Slots() const { return MbrNdxSlots; }
  int Inputs() const { return MbrNdxInputs; }
  int Outputs() const { return MbrNdxOutputs; }
  bool Labelled() const { return MbrBlnLabelled; }
  // Makes room for NdxSlots slots when that is more than Slots(): the rows
  // held keep their slots, and the new slots hold zeros and the empty list.
  // Throws std::bad_alloc, leaving the rows as they were.
  void Grow(int NdxSlots);
  // Moves the row of every slot s to slot DyaNdxTo[s]; DyaNdxTo holds
  // Slots() entries, a permutation of the slots. Throws std::bad_alloc.
  void PermuteSlots(const int* DyaNdxTo);
  // The numbers of the row in NdxSlot (0 <= NdxSlot < Slots()), Inputs()
  // and then Outputs() of them, in written form: for the library's reader
  // and writer, which alone know the form. Null when the rows hold no
  // numbers.
  unsigned long long* Row(int NdxSlot) const {
    return MbrDyaLngNumbers.get() + static_cast<std::size_t>(NdxSlot) * MbrNdxColumns;
  }

  // Number NdxColumn of the row in NdxSlot (the inputs from 0, then the
  // outputs) as the writer writes it ("%.15g": "0.5", "1", "1e-07"; a value
  // that needs more digits in the fewest that read back as it), into
  // DyaChrOut, which has room for NDX_NUMBER_TEXT bytes; returns the length
  // written (no terminator).
  int NumberText(int NdxSlot, int NdxColumn, char* DyaChrOut) const;
  // Every number of the row in NdxSlot as NumberText writes it, the inputs
  // then the outputs, ChrSeparator after each but the last, into DyaChrOut,
  // which has room for RowTextRoom() bytes; returns the length written.
  int NumbersText(int NdxSlot, char ChrSeparator, char* DyaChrOut) const;
  // The most bytes NumbersText writes.
  std::size_t RowTextRoom() const {
    return (static_cast<std::size_t>(MbrNdxInputs) + static_cast<std::size_t>(MbrNdxOutputs)) * NDX_NUMBER_TEXT;
  }
  // The same number as a double: the value its text reads back as.
  double Value(int NdxSlot, int NdxColumn) const;

  // The numbers of the row in NdxSlot from texts, such as the cells of a
  // table: Inputs() + Outputs() of them, the inputs then the outputs, at
  // DyaStrCells (with their lengths at DyaNdxLengths), each read as
  // TRowWriter::AddNumberText reads it under exact number rules, so that the
  // row holds what a file written from the texts by such a writer holds
  // once read back (a value kept as its bits notes HasExactValues). As the
  // writer's number rules say, without BlnNaNs a text that reads as a NaN
  // is no number, without BlnInfinities one that reads as an infinity
  // ("inf", "1e400"). Returns -1, or the index of the first text that is
  // not a number, the row's numbers then being unspecified.
  int SetNumberTexts(int NdxSlot, const char* const* DyaStrCells, const int* DyaNdxLengths, bool BlnNaNs = true,
                     bool BlnInfinities = true);

  // Whether a value of the rows is kept as its bits (one that 15 digits do
  // not give back), so that their file notes exact numbers ("/* numbers:
  // exact */"), which a reader needs to keep such values in turn. The
  // loader notes it for the rows it fills; a caller that copies such rows
  // from other rows in written form notes it too.
  bool HasExactValues() const { return MbrBlnExactValues; }
  void NoteExactValues() { MbrBlnExactValues = true; }

  // The names of the columns that a file of these rows notes in its header
  // ("/* columns: StrNames */"), in the caller's own notation: StrNames is
  // copied; null: none. A text holding "*" or a byte below 32, which could
  // end the comment, is refused: returns false, the names as they were.
  bool SetColumnNames(const char* StrNames);
  // The names set, or null.
  const char* ColumnNames() const { return MbrBlnColumns ? MbrStrColumns.c_str() : nullptr; }

  // Labelled rows only: makes the label list of slot NdxSlot the text at
  // PtrText, NdxBytes (>= 0) bytes, copied. The text must be the writer's
  // text of a list ("[a b=0.500000000 ] "); the library's reader makes it.
  // Throws std::bad_alloc.
  void SetLabelText(int NdxSlot, const char* PtrText, int NdxBytes);
  // Labelled rows only, for the library's reader, which gives slots their
  // lists from several threads: room for NdxBytes bytes of the writer's
  // texts of lists, one after another, from one thread at a time; the
  // reference of its first byte in *PtrLngReference. The texts are copied
  // there, and SetLabelReference gives a slot the text at the room's
  // reference plus its offset in the room, from any thread, each slot from
  // one. Throws std::bad_alloc.
  char* LabelTextRoom(std::size_t NdxBytes, unsigned long long* PtrLngReference);
  void SetLabelReference(int NdxSlot, unsigned long long LngReference) {
    Row(NdxSlot)[MbrNdxColumns - 1] = LngReference;
  }
  // Labelled rows only: the label list of slot NdxSlot as that text, its
  // length in *PtrNdxBytes; valid while the object lives. With PtrNdxBytes
  // null the text is not read, only found (for a prefetch).
  const char* LabelText(int NdxSlot, int* PtrNdxBytes) const;

  // The labels of one row, one after another, in the order of its list.
  class TLabels {
   public:
    // The next label: its name (not terminated) in *PtrStrName and
    // *PtrNdxLength, its value in *PtrDblValue; false after the last.
    bool Next(const char** PtrStrName, int* PtrNdxLength, double* PtrDblValue);

   private:
    friend class TWrittenRows;
    explicit TLabels(const char* PtrText) : MbrPtrAt(PtrText) {}
    const char* MbrPtrAt;
  };
  // Labelled rows only: the labels of slot NdxSlot; valid while the object
  // lives and the slot keeps its list.
  TLabels Labels(int NdxSlot) const;

 private:
  struct TFree {
    void operator()(void* PtrBlock) const;
  };
  // A block of label texts, one after another; each ends at its "] ".
  struct TTextBlock {
    std::unique_ptr<char[]> MbrDyaChrText;
    std::size_t MbrNdxUsed;
    std::size_t MbrNdxSize;
  };
  int MbrNdxSlots;
  int MbrNdxInputs;
  int MbrNdxOutputs;
  bool MbrBlnLabelled;
  // The numbers of a row and, in a labelled table, where its label text
  // lies: block << 40 | offset in the block; 0 is the empty list.
  std::size_t MbrNdxColumns;
  std::unique_ptr<unsigned long long[], TFree> MbrDyaLngNumbers;
  std::vector<TTextBlock> MbrDyaTextBlocks;
  bool MbrBlnExactValues = false;
  bool MbrBlnColumns = false;
  std::string MbrStrColumns;
};

#endif
