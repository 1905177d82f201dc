#ifndef WORKING_DATAOBJECT_LABELLIST_H
#define WORKING_DATAOBJECT_LABELLIST_H

// The labels of a row: names with double values, merged by name. A failed
// allocation lets std::bad_alloc pass out.

// One label of a row: a name with a double value.
class TLabel {
 public:
  // Name none, value 0.0. Such a label exists only inside the list operations,
  // before a name is put into it.
  TLabel();

  // Deep copy: a copy of Other's name (none when Other has none) and its value.
  TLabel(const TLabel& Other);

  // Releases the name.
  ~TLabel();

  // Replaces this label's name by a copy of Other's name (none when Other has
  // none) and copies its value. Assigning a label to itself changes nothing.
  // Returns this label.
  TLabel& operator=(const TLabel& Other);

  double MbrDblValue;  // the label's value
  char* MbrStrName;    // owned new[] text, or null
};

// The labels of one row, in the order their names were first added. No two
// labels have equal names (compared byte by byte, letter case included).
// Readers use MbrNdxLabels and MbrDyaLabels[i].MbrStrName / .MbrDblValue directly.
class TLabelList {
 public:
  // An empty list: no labels, MbrDyaLabels null.
  TLabelList();

  // A list of one label holding a copy of StrName and DblValue. A null StrName
  // gives an empty list.
  TLabelList(const char* StrName, double DblValue);

  // A list of copies of Other's labels, in the same order.
  TLabelList(const TLabelList& Other);

  // Releases the labels, each releasing its name.
  ~TLabelList();

  // Makes this list a deep copy of Other. Assigning a list to itself changes
  // nothing; if a copy cannot be allocated the list is left as it was.
  // Returns this list.
  TLabelList& operator=(const TLabelList& Other);

  // Adds DblValue to the label named StrName if there is one; otherwise
  // appends a new label holding a copy of StrName and DblValue. The existing
  // labels keep their order and their name texts (they are handed over, not
  // copied). A null StrName is ignored. A short list is searched and grows
  // by one label a time; a list of more than 16 labels finds names through
  // an index and grows its array by doubling, so that a list made label by
  // label takes time in proportion to its labels.
  void AddLabel(const char* StrName, double DblValue);

  // Exchanges the labels of this list and Other, without copying any.
  void Swap(TLabelList& Other) noexcept;

  int MbrNdxLabels;      // number of labels
  TLabel* MbrDyaLabels;  // owned new[] array of at least MbrNdxLabels labels (those past
                         // them unnamed), or null when empty; changed only by the operations

 private:
  // A long list's room and names index; it holds only while the list's
  // array and count are the ones it was made for.
  struct TRoom;
  TRoom* MbrPtrRoom;
};

#endif
