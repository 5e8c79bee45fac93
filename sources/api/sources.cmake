# Machine API client.
