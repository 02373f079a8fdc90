// The fuzzer's operator new: every block ends where a page ends, and the
// page after it is never accessible, so a read or write one byte past a
// buffer faults at once instead of quietly reading the next block. A length
// that was not checked shows up as a crash of the input that passed it.
//
// Blocks are aligned only as far as their size needs (an object's size is a
// multiple of its alignment, at most 16), so every block ends right at its
// guard page. Slots are kept per size class in one reserved region and
// reused, so a block costs no system call once the fuzzer has warmed up.
// Only the fuzzer links this file: the products keep the ordinary heap.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#include "tools/fuzz/SpinLock.h"

namespace {

constexpr size_t kPage = 4096;
constexpr int kClasses = 15;                    // 1 to 16,384 data pages (64 MiB)
constexpr size_t kClassSpan = size_t{1} << 32;  // address space per class

struct THeap {
  uint8_t* Base = nullptr;
  TSpinLock Lock;
  void* Free[kClasses] = {};   // freed slots, linked through their first bytes
  size_t Used[kClasses] = {};  // slots handed out so far
};

THeap Heap;
INIT_ONCE HeapOnce = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK ReserveHeap(PINIT_ONCE, PVOID, PVOID*) {
  Heap.Base = static_cast<uint8_t*>(VirtualAlloc(nullptr, kClassSpan * kClasses, MEM_RESERVE, PAGE_NOACCESS));
  return TRUE;
}

size_t DataPages(int Class) { return size_t{1} << Class; }
size_t SlotSize(int Class) { return (DataPages(Class) + 1) * kPage; }

size_t AlignmentFor(size_t Size) {
  size_t a = 1;
  while (a < 16 && (Size & a) == 0) a <<= 1;
  return a;
}

// A block that fits no class: its own reservation with a guard page.
void* LargeBlock(size_t Size) {
  const size_t data = (Size + kPage - 1) / kPage * kPage;
  auto* base = static_cast<uint8_t*>(VirtualAlloc(nullptr, data + kPage, MEM_RESERVE, PAGE_NOACCESS));
  if (!base || !VirtualAlloc(base, data, MEM_COMMIT, PAGE_READWRITE)) return nullptr;
  auto* block = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(base + data - Size) & ~(AlignmentFor(Size) - 1));
  return block;
}

void* Allocate(size_t Size) {
  InitOnceExecuteOnce(&HeapOnce, ReserveHeap, nullptr, nullptr);
  if (Size == 0) Size = 1;
  int cls = 0;
  while (cls < kClasses && DataPages(cls) * kPage < Size) ++cls;
  if (cls == kClasses || !Heap.Base) return LargeBlock(Size);
  uint8_t* slot = nullptr;
  bool fresh = false;
  {
    std::lock_guard lock(Heap.Lock);
    if (Heap.Free[cls]) {
      slot = static_cast<uint8_t*>(Heap.Free[cls]);
      Heap.Free[cls] = *reinterpret_cast<void**>(slot);
    } else if ((Heap.Used[cls] + 1) * SlotSize(cls) <= kClassSpan) {
      slot = Heap.Base + kClassSpan * static_cast<size_t>(cls) + Heap.Used[cls]++ * SlotSize(cls);
      fresh = true;
    }
  }
  if (!slot) return LargeBlock(Size);
  // A slot is committed once and stays so; its last page stays reserved.
  if (fresh && !VirtualAlloc(slot, DataPages(cls) * kPage, MEM_COMMIT, PAGE_READWRITE)) return nullptr;
  uint8_t* end = slot + DataPages(cls) * kPage;
  auto* block = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(end - Size) & ~(AlignmentFor(Size) - 1));
  return block;
}

void Release(void* Pointer) {
  if (!Pointer) return;
  auto* block = static_cast<uint8_t*>(Pointer);
  if (!Heap.Base || block < Heap.Base || block >= Heap.Base + kClassSpan * kClasses) {
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(block, &info, sizeof info)) VirtualFree(info.AllocationBase, 0, MEM_RELEASE);
    return;
  }
  const size_t offset = static_cast<size_t>(block - Heap.Base);
  const int cls = static_cast<int>(offset / kClassSpan);
  uint8_t* slot =
      Heap.Base + kClassSpan * static_cast<size_t>(cls) + (offset % kClassSpan) / SlotSize(cls) * SlotSize(cls);
  std::lock_guard lock(Heap.Lock);
  *reinterpret_cast<void**>(slot) = Heap.Free[cls];
  Heap.Free[cls] = slot;
}

void* AllocateOrThrow(size_t Size) {
  void* p = Allocate(Size);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(size_t Size) { return AllocateOrThrow(Size); }
void* operator new[](size_t Size) { return AllocateOrThrow(Size); }
void* operator new(size_t Size, const std::nothrow_t&) noexcept { return Allocate(Size); }
void* operator new[](size_t Size, const std::nothrow_t&) noexcept { return Allocate(Size); }
void operator delete(void* Pointer) noexcept { Release(Pointer); }
void operator delete[](void* Pointer) noexcept { Release(Pointer); }
void operator delete(void* Pointer, size_t) noexcept { Release(Pointer); }
void operator delete[](void* Pointer, size_t) noexcept { Release(Pointer); }
void operator delete(void* Pointer, const std::nothrow_t&) noexcept { Release(Pointer); }
void operator delete[](void* Pointer, const std::nothrow_t&) noexcept { Release(Pointer); }
