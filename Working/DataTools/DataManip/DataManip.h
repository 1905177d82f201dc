#ifndef WORKING_DATATOOLS_DATAMANIP_DATAMANIP_H
#define WORKING_DATATOOLS_DATAMANIP_DATAMANIP_H

class Data;

// Operations that make a new data set from others: shuffling, mixing classes,
// taking the first rows, concatenating, dividing, extracting columns and
// building time-step windows.
//
// Ownership: every operation delivers what it makes through a place given by
// the caller (a Data** or an array of Data*), and the caller owns it from then
// on. On failure nothing is delivered and the places are left as they were.
// The data sets given are never released and their rows and labels never
// changed; reading a whole data set leaves its row cursor where a read through
// its cursor from the newest row on would leave it (on the last row read).
//
// Rows are read whole, values and labels, in reading order (oldest first),
// whatever column selection the source has set: a selection only shapes what
// the cursor readers deliver, never what these operations copy.
//
// Errors: a bad argument throws a TException (Working/KQmessage/TException.h)
// by value, without an attached message, whose location is
// "TDataManip::<operation>"; a TException raised by the Data operations used
// is passed on unchanged. Arguments documented as "must be given" are checked
// by assertions only.
//
// Random draws come from the library's generator (Working/Common/Random.h);
// nothing here seeds it. With the same seed and the same earlier draws, every
// operation repeats its result exactly. A generator that nobody seeded with
// Common::SeedRandom takes its state from the C library's rand at its first
// draw, so that a caller's srand seed decides it.
//
// The operations keep no state: they are static members, called with the
// class prefix (TDataManip::Shuffle). Single-threaded: the generator is shared
// by the whole process.
class TDataManip {
 public:
  TDataManip() = delete;

  // Returns a value drawn uniformly from 0 to NdxRange - 1 (a range below 1
  // counts as 1): Common::RandomBelow, which takes one 64-bit value of the
  // generator and, rarely (less than once in 2^33 draws for any int range),
  // more, so that no value is favoured.
  static int UniformDraw(int NdxRange);

  // Fills DyaNdxIndex[0..NdxRows-1] with a uniformly random permutation of
  // 0..NdxRows-1: entry k is the slot that the k-th row (in reading order)
  // takes in a shuffled copy. The array must hold NdxRows entries; NdxRows of
  // 0 or less writes nothing and makes no draw.
  //
  // The pass is the forward Fisher-Yates shuffle: starting from the identity,
  // for i = 0, 1, ..., NdxRows-1 in this order, entry i is swapped with entry
  // i + UniformDraw(NdxRows - i). So every position makes one draw, the
  // last one (a single candidate) too.
  static void ShufflePermutation(int NdxRows, int* DyaNdxIndex);

  // Delivers into *PtrPtrDatWorking a new data set holding every row that
  // PtrDatSource holds, once each, in a random order (ShufflePermutation of
  // the rows held): capacity and rows held equal the source's rows held, its
  // column counts and labelled flag; each row keeps its values and a copy of
  // its labels. Leaves the source's cursor on its newest row.
  // Throws "Null data source" ("Null Pointer Parameter") when PtrDatSource is
  // null, before any draw.
  static void Shuffle(Data* PtrDatSource, Data** PtrPtrDatWorking);

  // Delivers into *PtrPtrDatWorking a new data set of capacity NdxRows
  // holding the first NdxRows rows of PtrDatSource (given) in reading order,
  // with the source's column counts and labelled flag. Leaves the source's
  // cursor on the last row taken (on its newest row when NdxRows is 0).
  // Throws, "Bad Parameter": "Invalid number of rows" when NdxRows is below 0;
  // "Insufficient rows" when the source holds fewer than NdxRows rows (all of
  // them may be taken).
  static void GetFirstRows(int NdxRows, Data* PtrDatSource, Data** PtrPtrDatWorking);

  // Delivers into *PtrPtrDatWorking a new data set holding the rows of
  // DyaPtrDatParts[0], then those of DyaPtrDatParts[1], and so on, each part
  // in reading order; its capacity is the sum of the rows held and its shape
  // (column counts, labelled flag) is the first part's. Rows of an unlabelled
  // part come out without labels; in an unlabelled result labels are dropped.
  // DyaPtrDatParts must give NdxParts data sets. Leaves each part's cursor on
  // its newest row.
  // Throws, "Bad Parameter", before any row is read: "Invalid number of
  // parts" when NdxParts is below 1; "Column counts differ between data sets"
  // when a part's input or output column count differs from the first part's;
  // "Too many rows" when the rows add up to more than an int can count.
  static void Concatenate(int NdxParts, Data** DyaPtrDatParts, Data** PtrPtrDatWorking);

  // The class mix: delivers into *PtrPtrDatWorking a new data set holding
  // DyaNdxRows[i] rows drawn at random without repetition from each class
  // DyaPtrDatClasses[i] (i from 0 to NdxClasses - 1), all pooled and in a
  // random order. Its capacity and rows held are the sum of the row counts;
  // its shape is the first class's (a later class's rows come out without
  // labels when it is unlabelled, and labels are dropped when the first class
  // is unlabelled). Both arrays must hold NdxClasses entries.
  //
  // The result and the draws are exactly those of shuffling every class in
  // class order, taking the first DyaNdxRows[i] rows of shuffled class i,
  // concatenating the selections in class order and shuffling the pool: the
  // draws are ShufflePermutation of each class's rows held, in class order,
  // then ShufflePermutation of the pool. Only the drawn rows are copied, once
  // each, straight into the result. Leaves each class's cursor on its newest
  // row.
  //
  // Throws, in this order:
  // - "Insufficient number of classes" ("Bad Parameter") when NdxClasses is
  //   below 2, before any draw;
  // - "Column counts differ between data sets" ("Bad Parameter",
  //   "TDataManip::Blendrows") when a class's input or output column count
  //   differs from the first class's, before any draw;
  // - "Null data source" ("Null Pointer Parameter", "TDataManip::Shuffle")
  //   for the first null class, after the draws of the classes before it;
  // - after the draws of all classes, checking class by class in class
  //   order: "Invalid number of rows" for a row count below 0 and
  //   "Insufficient rows" for one above its class's rows held ("Bad
  //   Parameter", "TDataManip::GetFirstRows"); neither says which class;
  // - "Too many rows" ("Bad Parameter", "TDataManip::Concatenate") when the
  //   row counts add up to more than an int can count.
  // These are the refusals of CheckMix, and its draws are those of PlanMix.
  static void Blendrows(Data** PtrPtrDatWorking, int NdxClasses, Data** DyaPtrDatClasses,
                        const int* DyaNdxRows);

  // The class mix in parts, for a caller that mixes classes it does not hold
  // as data sets (rows read from files, say) and wants exactly the refusals
  // and the result of Blendrows: its checks, the draw of one class, and the
  // whole draw plan.
  //
  // What the mix needs to know of one class: whether it has a data set at
  // all (one that is not present stands for a null class of Blendrows), its
  // rows held and its column counts.
  struct TMixClass {
    bool MbrBlnPresent;
    int MbrNdxHeld;
    int MbrNdxInputs;
    int MbrNdxOutputs;
  };

  // Which of Blendrows's refusals applies to a mix, for a caller that tells
  // it in its own words: the first in Blendrows's order, the class it
  // concerns and the count it refuses.
  enum : int {
    MIX_ACCEPTED = 0,         // none: the mix can be made
    MIX_TOO_FEW_CLASSES = 1,  // "Insufficient number of classes": NdxClasses below 2
    MIX_COLUMNS_DIFFER = 2,   // "Column counts differ between data sets": class MbrNdxClass against class 0
    MIX_NO_CLASS = 3,         // "Null data source": class MbrNdxClass is not present
    MIX_INVALID_ROWS = 4,     // "Invalid number of rows": class MbrNdxClass's count is below 0
    MIX_INSUFFICIENT_ROWS = 5,  // "Insufficient rows": class MbrNdxClass holds fewer rows than its count
    MIX_TOO_MANY_ROWS = 6,    // "Too many rows": the counts add up to MbrLngCount, more than an int counts
  };
  struct TMixRefusal {
    int MbrIntRule;         // one of the MIX_ values
    int MbrNdxClass;        // the class concerned, or -1
    long long MbrLngCount;  // the count refused: the class count, a class's row count, or their sum; else 0
  };

  // The checks of Blendrows alone, without a draw and without a throw: the
  // refusal that Blendrows would throw for data sets of the shapes
  // DyaClasses and the row counts DyaNdxRows (where several apply, the one
  // that comes first in its order), or MIX_ACCEPTED. Both arrays must hold
  // NdxClasses entries when NdxClasses is 2 or more.
  static TMixRefusal ExamineMix(int NdxClasses, const TMixClass* DyaClasses, const int* DyaNdxRows);

  // Throws the TException of Refusal, exactly as Blendrows throws it (for
  // MIX_ACCEPTED nothing).
  static void RefuseMix(const TMixRefusal& Refusal);

  // ExamineMix, then RefuseMix: throws exactly the TException that Blendrows
  // throws for those shapes and counts; otherwise returns the result's row
  // count, the sum of the row counts.
  static int CheckMix(int NdxClasses, const TMixClass* DyaClasses, const int* DyaNdxRows);

  // The draw of one class of a mix of NdxHeld rows of which NdxWanted are
  // taken, as Blendrows draws it: ShufflePermutation of NdxHeld entries into
  // DyaNdxDrawn, after which entry r (row r in reading order) holds s, the
  // row's place among the rows the class gives (0 <= s < NdxWanted), or -1
  // when the row is not drawn. DyaNdxDrawn must hold NdxHeld entries; any
  // NdxWanted is taken (below 0 none is drawn, above NdxHeld all are).
  // NdxHeld of 0 or less writes nothing and makes no draw.
  static void DrawMixClass(int NdxHeld, int NdxWanted, int* DyaNdxDrawn);

  // The draw plan of a mix: CheckMix first (its refusals come before any
  // draw), then every draw of Blendrows in its order, DrawMixClass of each
  // class in class order, then ShufflePermutation of the pool. Entry r of
  // DyaDyaNdxSlots[i] receives the result slot of row r (reading order) of
  // class i, or -1 when that row is not drawn; the NdxClasses arrays are the
  // caller's, of DyaClasses[i].MbrNdxHeld entries each. Returns the result's
  // row count. Throws std::bad_alloc, before any draw, when the pool's
  // permutation cannot be held.
  static int PlanMix(int NdxClasses, const TMixClass* DyaClasses, const int* DyaNdxRows,
                     int* const* DyaDyaNdxSlots);

  // ---------------------------------------------------------------- beyond Blendrows
  //
  // The mix in parts can do more than Blendrows: draw rows again where a
  // count exceeds its class (oversampling), and place the rows a mix does
  // not take in a second result, the rest: either every row not drawn, or
  // a number of rows of each class held out before the mix draws from the
  // rows left. With none of that (TMixOptions{} as made below) every
  // operation here is its plain form above, draw for draw.

  // What the rest holds.
  enum : int {
    REST_NONE = 0,      // there is no rest
    REST_UNDRAWN = 1,   // every row of every class that the mix does not draw
    REST_HELD_OUT = 2,  // the rows held out of each class, drawn before the mix
  };

  struct TMixOptions {
    // A count above the rows a class has left is allowed: every row left is
    // drawn once and the rest of the count is drawn again from them, at
    // random with replacement.
    bool MbrBlnOversample = false;
    int MbrIntRest = REST_NONE;  // one of the REST_ values
    // REST_HELD_OUT: the rows held out of each class (NdxClasses entries);
    // the mix's counts are of the rows left. Null otherwise.
    const int* MbrDyaNdxHeldOut = nullptr;
  };

  // Which refusal applies beyond ExamineMix's own: those of the plain form
  // (in its order), with, for each class in class order, its held-out count
  // checked before its row count; then the rest's size.
  enum : int {
    // "Insufficient rows": class MbrNdxClass holds fewer rows than the
    // MbrLngCount to hold out of it, or its held-out count is below 0
    // ("Invalid number of rows", as MIX_INVALID_ROWS).
    MIX_INSUFFICIENT_HELD_OUT = 7,
  };
  // With Options: a row count above the rows left (the rows held less those
  // held out) is MIX_INSUFFICIENT_ROWS unless MbrBlnOversample, where only a
  // count above 0 of a class with no row left is; a held-out count below 0
  // is MIX_INVALID_ROWS, one above the rows held MIX_INSUFFICIENT_HELD_OUT;
  // a mix or a rest of more rows than an int counts MIX_TOO_MANY_ROWS.
  static TMixRefusal ExamineMix(int NdxClasses, const TMixClass* DyaClasses, const int* DyaNdxRows,
                                const TMixOptions& Options);

  // ExamineMix with Options, then RefuseMix; returns the mix's row count.
  static int CheckMix(int NdxClasses, const TMixClass* DyaClasses, const int* DyaNdxRows,
                      const TMixOptions& Options);

  // The rows of the rest that a class of NdxHeld rows gives, NdxWanted of
  // them (and NdxHeldOut, for REST_HELD_OUT) taken as ExamineMix accepts
  // them: none without a rest; the rows not drawn (0 when the count reaches
  // or passes the rows held); the rows held out.
  static int RestRowsOf(int NdxHeld, int NdxHeldOut, int NdxWanted, int IntRest);

  // The draw of one class of a mix with options. The draws: ShufflePermutation
  // of NdxHeld entries (exactly DrawMixClass's), then, with BlnOversample
  // and where NdxWanted is more than the NdxLeft = NdxHeld - NdxHeldOut rows
  // left (NdxLeft >= 1), NdxWanted - NdxLeft draws of UniformDraw(NdxLeft)
  // in order: entry j of
  // DyaNdxAgain (which must hold that many entries; untouched otherwise)
  // receives the place s (0 <= s < NdxLeft) of the drawn row that is drawn
  // again to place NdxLeft + j.
  //
  // A row's shuffled position p (0 to NdxHeld - 1) gives its part: the first
  // NdxHeldOut positions are held out, the next ones drawn, the rest of them
  // not. Entry r of DyaNdxDrawn (NdxHeld entries) receives, for row r in
  // reading order: s >= 0 when it is drawn to place s of the class's drawn
  // rows (p - NdxHeldOut); -2 - t when it goes to place t of the class's
  // rest rows (REST_HELD_OUT: held out, t = p; REST_UNDRAWN: not drawn,
  // t = p - NdxWanted); -1 when it goes nowhere. NdxHeldOut must be 0 unless
  // IntRest is REST_HELD_OUT; any counts are taken (a row count below 0
  // draws none; one above the rows left without BlnOversample, which
  // ExamineMix refuses, every row left and none again). With NdxHeldOut 0,
  // IntRest REST_NONE and no row drawn again this is DrawMixClass. NdxHeld of
  // 0 or less writes nothing and makes no draw.
  static void DrawMixClassParts(int NdxHeld, int NdxHeldOut, int NdxWanted, int IntRest, bool BlnOversample,
                                int* DyaNdxDrawn, int* DyaNdxAgain);

  // The draw plan of a mix with options: CheckMix with Options first; then
  // DrawMixClassParts of each class in class order; then ShufflePermutation
  // of the mix's pool; then, with a rest, ShufflePermutation of the rest's
  // pool (the rest rows class after class, each class's in the order of
  // their places). Entry r of DyaDyaNdxSlots[i] (the caller's, of
  // DyaClasses[i].MbrNdxHeld entries) receives row r's slot in the mix
  // (>= 0), -2 - t for slot t of the rest, or -1 when it goes nowhere.
  // DyaDyaNdxAgain[i], for a class whose count is above its rows left,
  // receives (count - rows left) pairs: the mix slot of a drawn row, then
  // the mix slot that its copy takes; the arrays may be null for the other
  // classes. *PtrNdxRest, when given, receives the rest's rows. Returns the
  // mix's rows. With TMixOptions{} this is PlanMix. Throws std::bad_alloc,
  // before any draw, when the pools' permutations cannot be held.
  static int PlanMix(int NdxClasses, const TMixClass* DyaClasses, const int* DyaNdxRows, const TMixOptions& Options,
                     int* const* DyaDyaNdxSlots, int* const* DyaDyaNdxAgain, int* PtrNdxRest);

  // ---------------------------------------------------------------- stratified parts

  // How many rows of each class go to each of NdxParts parts of the sizes
  // DyaNdxSizes (each at least 1, adding up to at most the rows of all
  // classes), so that every part keeps the classes' proportions: class c,
  // holding DyaNdxHeld[c] rows (0 or more) of the N of all NdxClasses
  // classes, gives part p the share DyaNdxHeld[c] * DyaNdxSizes[p] / N,
  // rounded so that each part's counts add up to its size exactly and each
  // class's to its share of all parts (the rows past the sizes being a part
  // of their own, which nothing else is asked of). Each count is its share
  // rounded down or up: every count is first rounded down, and the rows
  // still to place go, one each, to the counts of the largest remainders
  // (largest-remainder rounding), where a class and a part both still have
  // rows to place; first of all to a class of at least as many rows as there
  // are parts in a part that would otherwise have none of it, so that every
  // class is in every part where it can be. Ties go to the class, then the
  // part, that comes first. DyaNdxCounts (NdxClasses * NdxParts entries)
  // receives the count of class c in part p at c * NdxParts + p. Makes no
  // draw. Throws std::bad_alloc.
  static void StratifyCounts(int NdxClasses, const int* DyaNdxHeld, int NdxParts, const int* DyaNdxSizes,
                             int* DyaNdxCounts);

  // The draws of stratified parts: ShufflePermutation of each class's rows,
  // in class order, then of each part's rows, in part order. The parts are
  // slots one after another (part 0 from slot 0, part 1 after its size, ...),
  // sized by DyaNdxCounts as StratifyCounts gives them: class c gives part p
  // the rows of shuffled positions from the sum of its counts in the parts
  // before on, each to a slot of that part. Entry r of DyaDyaNdxSlots[c]
  // (the caller's, of DyaNdxHeld[c] entries) receives the slot of row r of
  // class c, or -1 when it is in no part. The parts' sizes must add up to
  // at most what an int counts; throws std::bad_alloc.
  static void PlanStratifiedParts(int NdxClasses, const int* DyaNdxHeld, int NdxParts, const int* DyaNdxCounts,
                                  int* const* DyaDyaNdxSlots);

  // Splits the rows of PtrDatSource, in reading order, into NdxSubsets new
  // unlabelled data sets: DyaPtrDatSubsets[i] receives the next DyaNdxSizes[i]
  // rows (capacity DyaNdxSizes[i], the source's column counts, no labels).
  // Rows after the sum of the sizes are not used. Both arrays must hold
  // NdxSubsets entries. Leaves the source's cursor on the last row used.
  // Throws, in this order, before anything is made: "Invalid number of
  // subsets" ("Bad Parameter") when NdxSubsets is below 1; "Data source null"
  // ("Null Pointer Parameter"); "Invalid number of subset rows" ("Bad
  // Parameter") for the first size below 1; "Total subset rows exceeds data
  // rows in source" ("Bad Parameter") when the sizes add up to more than the
  // rows held.
  static void Divide(Data* PtrDatSource, int NdxSubsets, const int* DyaNdxSizes,
                     Data** DyaPtrDatSubsets);

  // Delivers into *PtrPtrDatWorking a new data set with the source's capacity
  // and, for each row PtrDatSource (given) holds, in reading order, a row
  // whose input j is the source's input DyaNdxInputColumns[j] (j from 0 to
  // NdxInputCount - 1; columns may repeat, in any order) and whose outputs
  // are all of the source's. It has the source's labelled flag, but its rows
  // carry no labels. DyaNdxInputColumns must hold NdxInputCount entries.
  // Leaves the source's cursor on its newest row.
  // Throws, "Bad Parameter", before anything is made: "Invalid number of data
  // columns" when NdxInputCount is below 0; "Invalid data column" when
  // NdxInputCount exceeds the source's inputs, or for the first entry that is
  // not an input column of the source.
  static void Extract(Data* PtrDatSource, Data** PtrPtrDatWorking, int NdxInputCount,
                      const int* DyaNdxInputColumns);

  // As the form above, but output j of a new row is the source's output
  // DyaNdxOutputColumns[j] (j from 0 to NdxOutputCount - 1), and the result
  // is unlabelled. Both column arrays must hold their counts of entries.
  // Throws, in this order, before anything is made: "Data source null"
  // ("Null Pointer Parameter") when PtrDatOriginal is null; then, "Bad
  // Parameter": "Invalid number of data columns" or "Invalid data column" for
  // the input count, then for the output count (below 0; above the source's
  // inputs or outputs); "Invalid data column" for the first input entry, then
  // the first output entry, that does not name a column of its kind.
  static void Extract(Data* PtrDatOriginal, Data** PtrPtrDatWorking, int NdxInputCount,
                      const int* DyaNdxInputColumns, int NdxOutputCount,
                      const int* DyaNdxOutputColumns);

  // For the h rows PtrDatSource (given) holds, in reading order, with i
  // inputs: delivers into *PtrPtrDatWorking, for NdxWindow = 1, an exact
  // copy of the source (Data::Clone); otherwise a new full data set of
  // h - NdxWindow + 1 rows, NdxWindow * i inputs, the source's outputs and
  // labelled flag, whose row r is built at row t = r + NdxWindow - 1: inputs
  // k*i to k*i + i - 1 hold the inputs of row t - k (k from 0 to
  // NdxWindow - 1, newest first), and its outputs and a copy of its labels
  // are those of row t. The source's cursor does not move.
  // Throws, "Bad Parameter", before anything is made: "Insufficient rows"
  // when h is below NdxWindow; then "Invalid time-step window" when NdxWindow
  // is below 1 or the wide row would need more inputs than an int can count.
  static void TimeStepLag(Data* PtrDatSource, Data** PtrPtrDatWorking, int NdxWindow);

  // As TimeStepLag, but row r is built at row t = r and its inputs k*i to
  // k*i + i - 1 hold the inputs of row t + k (oldest first); outputs and
  // labels are those of row t.
  static void TimeStepAdvance(Data* PtrDatSource, Data** PtrPtrDatWorking, int NdxWindow);
};

#endif
