import Tavel.Host

// The page shown when the whole interface fails.
ErrorPage {}
