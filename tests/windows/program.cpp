// A module for the version tests to read; it is never run.
int main()
{
    return 0;
}
