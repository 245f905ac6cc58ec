// What Java hosts hand to GetDLLPath: an object with a String field "content".
/** What {@link Tessaly#GetDLLPath} fills. */
public class PathHolder {
    /** An empty holder. */
    public PathHolder() {}

    /** The library's path, once filled. */
    public String content;
}
