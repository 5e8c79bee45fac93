# The API's date-time type.
