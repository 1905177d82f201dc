#ifndef WORKING_FILEHANDLER_LABELTEXT_H
#define WORKING_FILEHANDLER_LABELTEXT_H

// A row's label list between the reader and where it goes: the labels as
// read, merged as TLabelList::AddLabel merges them, kept in buffers that are
// reused from row to row, so that reading a list allocates nothing; from
// there a TLabelList, or the list's text as the writer writes it. Internal
// to the library.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TLabelList;

namespace FileHandler {

class TLabelsRead {
 public:
  // Forgets the labels; the buffers keep their room.
  void Clear() {
    MbrStrText.clear();
    MbrDyaLabels.clear();
    MbrDyaNdxIndex.clear();
  }

  // Adds a label as TLabelList::AddLabel does: to the value of an earlier
  // label of the same name, in its place, or else at the end.
  // StrValueText is the value's text as read ("" for a bare name, whose
  // value is 1): where it is already the writer's text of the value, the
  // list's text takes it over instead of formatting the value again.
  void Add(std::string_view StrName, double DblValue, std::string_view StrValueText);

  int Count() const { return static_cast<int>(MbrDyaLabels.size()); }

  // Makes *PtrLabels hold these labels, in their order (its own labels are
  // replaced), with one allocation for the list and one for each name.
  // Throws std::bad_alloc, leaving *PtrLabels as it was.
  void AssignTo(TLabelList* PtrLabels) const;

  // Appends the writer's text of the list to *PtrStrOut: "[", each label as
  // "name " (value exactly 1) or "name=value " (value "%.*f" at precision
  // 9), then "] ".
  void AppendText(std::string* PtrStrOut) const;

  // Appends the labels to *PtrStrOut in a form of their own, for AssignPacked
  // to make the list that AssignTo makes, later and on another thread.
  void AppendPacked(std::string* PtrStrOut) const;

 private:
  struct TLabelRead {
    std::size_t NdxName;       // in MbrStrText
    std::size_t NdxNameSize;
    std::size_t NdxValue;      // the value's text as read, in MbrStrText
    std::size_t NdxValueSize;
    double DblValue;
    bool BlnMerged;            // a later label of its name added to the value
  };

  std::string_view Name(const TLabelRead& Label) const {
    return std::string_view(MbrStrText).substr(Label.NdxName, Label.NdxNameSize);
  }

  // Where StrName stands in the index, or the free place where it would go.
  std::size_t IndexPlace(std::string_view StrName) const;
  // Makes the index anew for the labels so far, with room for twice as many.
  void Reindex();

  std::string MbrStrText;  // the names and value texts, one after another
  std::vector<TLabelRead> MbrDyaLabels;
  // A list longer than a few labels finds its names by hash: open addressing
  // on a power-of-two table of label numbers + 1 (0: free), at most half
  // full. Empty while the list is short enough to be scanned.
  std::vector<std::uint32_t> MbrDyaNdxIndex;
};

// Makes *PtrLabels hold the labels that AppendPacked packed into the NdxBytes
// at PtrPacked, as TLabelsRead::AssignTo makes it. Throws std::bad_alloc,
// leaving *PtrLabels as it was.
void AssignPacked(const char* PtrPacked, std::size_t NdxBytes, TLabelList* PtrLabels);

// True when StrText is the text that "%.*f" at precision 9 writes for the
// value it reads as: an optional "-", an integral part of one to six digits
// without a leading zero (or "0"), a point and nine digits. Such a text has
// at most 15 significant digits, so its double formats back to it.
bool IsFixed9Text(std::string_view StrText);

}  // namespace FileHandler

#endif
