// A stand-in companion that loads but exports none of the suite's functions.
extern "C" __attribute__((visibility("default"))) int TarvelEmptyCompanion()
{
    return 0;
}
