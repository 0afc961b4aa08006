/* A Win32 program for the embed test under Wine: it looks for the package
 * in its own resources the way the updater does (FindResourceA with type
 * "UPDATE" and id 102), compares it with the package file named on its
 * command line, and reports its other resources and its checksum:
 *
 *   package: same | differs | none
 *   language: 0411 | other | none
 *   dialog100: SIZE HASH | none
 *   manifest: SIZE HASH | none
 *   checksum: ok | bad
 */
#include <windows.h>
#include <imagehlp.h>
#include <stdio.h>

static unsigned long hashBytes(const unsigned char* bytes, DWORD size) {
  unsigned long hash = 2166136261u;
  DWORD i;
  for (i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 16777619u;
  return hash;
}

static void showResource(const char* label, LPCSTR name, LPCSTR type) {
  HRSRC found = FindResourceA(NULL, name, type);
  if (found == NULL) {
    printf("%s: none\n", label);
    return;
  }
  DWORD size = SizeofResource(NULL, found);
  const unsigned char* bytes = (const unsigned char*)LockResource(LoadResource(NULL, found));
  printf("%s: %lu %08lx\n", label, (unsigned long)size, hashBytes(bytes, size));
}

static const char* comparePackage(const char* path) {
  HRSRC found = FindResourceA(NULL, MAKEINTRESOURCEA(102), "UPDATE");
  if (found == NULL) return "none";
  DWORD size = SizeofResource(NULL, found);
  const unsigned char* bytes = (const unsigned char*)LockResource(LoadResource(NULL, found));
  FILE* file = fopen(path, "rb");
  if (file == NULL || bytes == NULL) return "differs";
  int same = 1;
  DWORD i;
  for (i = 0; i < size && same; ++i) same = fgetc(file) == bytes[i];
  if (fgetc(file) != EOF) same = 0;
  fclose(file);
  return same ? "same" : "differs";
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  printf("package: %s\n", comparePackage(argv[1]));
  const WORD japanese = MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN);
  if (FindResourceExA(NULL, "UPDATE", MAKEINTRESOURCEA(102), japanese) != NULL) {
    printf("language: 0411\n");
  } else {
    printf("language: %s\n", FindResourceA(NULL, MAKEINTRESOURCEA(102), "UPDATE") != NULL ? "other" : "none");
  }
  showResource("dialog100", MAKEINTRESOURCEA(100), MAKEINTRESOURCEA(5));
  showResource("manifest", MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  char self[MAX_PATH];
  GetModuleFileNameA(NULL, self, MAX_PATH);
  DWORD header = 0;
  DWORD computed = 0;
  MapFileAndCheckSumA(self, &header, &computed);
  printf("checksum: %s\n", header == computed ? "ok" : "bad");
  return 0;
}
