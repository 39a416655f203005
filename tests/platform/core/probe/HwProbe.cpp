// Exports one function with C linkage, as the companion libraries do.
extern "C" __attribute__((visibility("default"))) int HwProbeAnswer()
{
    return 42;
}
