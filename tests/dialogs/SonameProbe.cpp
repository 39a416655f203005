// A shared library whose only purpose is to carry a soname for the reader's tests.
extern "C" int dialogs_soname_probe()
{
    return 7;
}
