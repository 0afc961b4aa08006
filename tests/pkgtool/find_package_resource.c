/* A Win32 program for the embed test under Wine: it looks for the package
 * in its own resources the way the updater does (FindResourceA with type
 * "UPDATE" and id 102), compares it with the package file named on its
 * command line, and reports its other resources, its checksum, its version
 * information as GetFileVersionInfoW reads it from the file, and the icon
 * that the shell extracts from it (texts in UTF-8):
 *
 *   package: same | differs | none
 *   language: 0411 | other | none
 *   dialog100: SIZE HASH | none
 *   manifest: SIZE HASH | none
 *   checksum: ok | bad
 *   version: none | FILE-VERSION TRANSLATION   (1.2.0.0 0411 04b0)
 *   CompanyName: TEXT   (and ProductName, ProductVersion, FileDescription)
 *   icons: COUNT [WIDTHxHEIGHT of the first, as the shell loads it]
 */
#include <windows.h>
#include <imagehlp.h>
#include <shellapi.h>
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

static void showVersion(const char* self) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(self, &ignored);
  static unsigned char info[65536];
  if (size == 0 || size > sizeof info || !GetFileVersionInfoA(self, 0, size, info)) {
    printf("version: none\n");
    return;
  }
  VS_FIXEDFILEINFO* fixed = NULL;
  WORD* translation = NULL;
  UINT length = 0;
  if (!VerQueryValueW(info, L"\\", (void**)&fixed, &length) || length < sizeof *fixed ||
      !VerQueryValueW(info, L"\\VarFileInfo\\Translation", (void**)&translation, &length) || length < 4) {
    printf("version: damaged\n");
    return;
  }
  printf("version: %lu.%lu.%lu.%lu %04x %04x\n", fixed->dwFileVersionMS >> 16, fixed->dwFileVersionMS & 0xFFFF,
         fixed->dwFileVersionLS >> 16, fixed->dwFileVersionLS & 0xFFFF, translation[0], translation[1]);
  static const wchar_t* const fields[] = {L"CompanyName", L"ProductName", L"ProductVersion", L"FileDescription"};
  size_t i;
  for (i = 0; i < sizeof fields / sizeof fields[0]; ++i) {
    wchar_t query[128];
    wchar_t* text = NULL;
    char utf8[1024];
    swprintf(query, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation[0], translation[1], fields[i]);
    if (!VerQueryValueW(info, query, (void**)&text, &length) || text == NULL) {
      printf("%ls: none\n", fields[i]);
      continue;
    }
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL);
    printf("%ls: %s\n", fields[i], utf8);
  }
}

static void showIcon(const char* self) {
  UINT count = ExtractIconExA(self, -1, NULL, NULL, 0);
  HICON large = NULL;
  ICONINFO icon;
  BITMAP bitmap;
  if (count == 0 || ExtractIconExA(self, 0, &large, NULL, 1) != 1 || large == NULL || !GetIconInfo(large, &icon) ||
      !GetObjectA(icon.hbmColor ? icon.hbmColor : icon.hbmMask, sizeof bitmap, &bitmap)) {
    printf("icons: %u\n", count);
    return;
  }
  printf("icons: %u %ldx%ld\n", count, bitmap.bmWidth, bitmap.bmHeight);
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
  showVersion(self);
  showIcon(self);
  return 0;
}
