/* Reading ahead on Windows, for a measurement under Wine: reads files f000000.fil,
 * f000001.fil, ... of a folder one after another, front to back, as a merge does, and
 * prints the time it took.
 *   wine_read_ahead plain|thread|overlapped FOLDER COUNT
 * plain: CreateFileW with FILE_FLAG_SEQUENTIAL_SCAN, ReadFile to the end, CloseHandle.
 * thread: the same, with a second thread that reads the next 64 files ahead of it.
 * overlapped: 64 files open ahead, each with an overlapped read in flight.
 * bench/wine_read_ahead.sh runs the three in turns, the files' pages dropped before each
 * run or not. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

enum { kAhead = 64, kChunk = 4096 };

static wchar_t folder[MAX_PATH];
static int count;
static volatile LONG turn; /* the file the main thread reads */
static unsigned long long total;
static unsigned char buffer[1 << 20];

static HANDLE openFile(int i, DWORD flags) {
  wchar_t name[MAX_PATH + 16];
  swprintf(name, MAX_PATH + 16, L"%ls\\f%06d.fil", folder, i);
  return CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     NULL, OPEN_EXISTING, flags | FILE_FLAG_SEQUENTIAL_SCAN, NULL);
}

static void readToEnd(HANDLE file, unsigned char* into, DWORD size, unsigned long long* sum) {
  DWORD got;
  while (ReadFile(file, into, size, &got, NULL) && got > 0) *sum += got;
}

static DWORD WINAPI readAhead(void* unused) {
  static unsigned char own[kChunk * 16];
  unsigned long long ignored = 0;
  (void)unused;
  for (int i = 1; i < count; ++i) {
    while (i > turn + kAhead) SwitchToThread();
    if (i <= turn) continue;
    HANDLE file = openFile(i, 0);
    readToEnd(file, own, sizeof own, &ignored);
    CloseHandle(file);
  }
  return 0;
}

static void inTurn(int withThread) {
  HANDLE thread = withThread ? CreateThread(NULL, 0, readAhead, NULL, 0, NULL) : NULL;
  for (int i = 0; i < count; ++i) {
    InterlockedExchange(&turn, i);
    HANDLE file = openFile(i, 0);
    readToEnd(file, buffer, sizeof buffer, &total);
    CloseHandle(file);
  }
  if (thread) WaitForSingleObject(thread, INFINITE);
}

/* Files of at most kChunk bytes, as the measured ones are. */
static void overlapped(void) {
  static HANDLE files[kAhead];
  static OVERLAPPED reads[kAhead];
  static unsigned char chunks[kAhead][kChunk];
  int issued = 0;
  for (int i = 0; i < count; ++i) {
    for (; issued < count && issued < i + kAhead; ++issued) {
      const int s = issued % kAhead;
      files[s] = openFile(issued, FILE_FLAG_OVERLAPPED);
      ZeroMemory(&reads[s], sizeof reads[s]);
      reads[s].hEvent = CreateEventW(NULL, TRUE, FALSE, NULL);
      ReadFile(files[s], chunks[s], kChunk, NULL, &reads[s]);
    }
    const int s = i % kAhead;
    DWORD got = 0;
    if (GetOverlappedResult(files[s], &reads[s], &got, TRUE)) total += got;
    CloseHandle(reads[s].hEvent);
    CloseHandle(files[s]);
  }
}

int main(int argc, char** argv) {
  if (argc < 4) return fprintf(stderr, "usage: wine_read_ahead MODE FOLDER COUNT\n"), 2;
  MultiByteToWideChar(CP_UTF8, 0, argv[2], -1, folder, MAX_PATH);
  count = atoi(argv[3]);
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  if (!strcmp(argv[1], "overlapped")) {
    overlapped();
  } else {
    inTurn(!strcmp(argv[1], "thread"));
  }
  QueryPerformanceCounter(&end);
  printf("%s %.3f s, %llu bytes\n", argv[1],
         (double)(end.QuadPart - start.QuadPart) / (double)frequency.QuadPart, total);
  return 0;
}
