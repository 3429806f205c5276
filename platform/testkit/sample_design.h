#pragma once
// What module tests that draw on the sample libraries start from: a settings file whose library folder
// holds the sample libraries, a new design database, and entries of the sample libraries loaded once.
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <map>
#include <string>

namespace oxl::testkit {

// Writes "OXLEN2K.INI" into dir with the sample library folder as "LibDir", makes it the kernel's settings
// file and creates a design database of the kind (main hierarchy "MAINHIER", page "MAINPAGE"). Returns
// the settings file's path; failures fail the running test.
QString StartSampleDesign(const QTemporaryDir& dir, const char* kind);

// An entry of a sample library file ("SAMPLE.PART", ...) with the library signature, loaded as a part
// (device) or a symbol; 0 when the library or the entry cannot be read.
int32_t LoadSampleEntry(const char* file, const char* signature, const char* name, bool part);
// A part of "SAMPLE.PART", loaded once into cache; a failed load fails the running test.
int32_t SamplePart(std::map<std::string, int32_t>& cache, const char* name);
// A symbol of a symbol library ("SAMPLE.SYMBOL", "SAMPLE.PACKAGE"), loaded once into cache; a failed load
// fails the running test.
int32_t SampleSymbol(std::map<std::string, int32_t>& cache, const char* file, const char* name);

}  // namespace oxl::testkit
