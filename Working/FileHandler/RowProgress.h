#ifndef WORKING_FILEHANDLER_ROWPROGRESS_H
#define WORKING_FILEHANDLER_ROWPROGRESS_H

// Progress of long reads and writes of data-set rows, for a caller that
// shows it (a progress line, say).

// Called while the rows of a data-set file are read (TDataSetLoader) or
// written (TRowWriter), every few thousand rows: LngRows rows done so far,
// LngBytes bytes of the file read or handed on. Not called for a file's last
// rows (the operation's return tells of them). It must not use the loader or
// writer that calls it, nor throw.
typedef void (*TRowProgress)(void* PtrContext, long long LngRows, long long LngBytes);

// A progress function and its context, which the caller keeps; a null
// function tells nobody.
struct TRowProgressHook {
  TRowProgress MbrFunProgress;
  void* MbrPtrContext;
};

#endif
