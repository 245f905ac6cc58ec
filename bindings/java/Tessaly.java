// The class through which Java hosts call the library, as they declare it (unnamed package).
/** The two Java natives of the library, declared as its hosts declare them. */
public class Tessaly {
    /** Load the library first, with {@code System.load} or {@code System.loadLibrary}. */
    public Tessaly() {}

    /**
     * Stores the library's own path in the holder's {@code content} field.
     * @param holder an object whose class has a {@code String} field named {@code content}
     */
    public native void GetDLLPath(Object holder);

    /**
     * The library's version.
     * @return 602
     */
    public native int GetDLLVersion();
}
